// The console's undo history on plain values: the ring's capacity, the redo a new edit drops,
// and how wheel ticks group into runs.
#include <gtest/gtest.h>

#include <vector>

#include "editor/edit_history.h"
#include "editor/edit_steps.h"

namespace {

EditPoint pointWith(int index, float value) {
    EditPoint p;
    p.values[index] = value;
    return p;
}

// The instance's operations over one point, recording the moves an undo or redo asks for.
class PointOperations final : public ConsoleOperations {
public:
    EditPoint now;
    std::vector<std::pair<EditPoint, EditPoint>> moves;

    float parameter(std::int32_t i) const override { return now.values[i]; }
    void setParameterAutomated(std::int32_t i, float v) override { now.values[i] = v; }
    bool setParameterFromDisplayValue(std::int32_t, float) override { return false; }
    void saveSessionVault() override {}
    bool restoreSessionVault() override { return false; }
    std::int32_t currentProgram() const override { return now.program; }
    void changeProgram(std::int32_t program) override { now.program = program; }
    void copySlot() override {}
    bool shieldTripped() const override { return false; }
    void resetShield() override {}
    bool updateAvailable() const override { return false; }
    ListenSwitches listenSwitches() const override { return {}; }
    void setListenSwitches(ListenSwitches) override {}
    float lowCrossoverHz() const override { return 260.0f; }
    float highCrossoverHz() const override { return 4000.0f; }
    EditPoint editPoint() const override { return now; }
    void moveEdit(const EditPoint& from, const EditPoint& to) override {
        moves.emplace_back(from, to);
        now = to;
    }
};

TEST(EditHistory, KeepsTheLast128StepsAndDropsTheOldest) {
    EditHistory history;
    for (int i = 0; i < editHistoryCapacity + 2; ++i) {
        history.record(pointWith(0, static_cast<float>(i)), pointWith(0, static_cast<float>(i + 1)));
    }
    int undone = 0;
    const EditStep* last = nullptr;
    while (const EditStep* step = history.undo()) {
        last = step;
        ++undone;
    }
    EXPECT_EQ(undone, editHistoryCapacity);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->before.values[0], 2.0f) << "the two oldest steps were dropped";
    int redone = 0;
    const EditStep* newest = nullptr;
    while (const EditStep* step = history.redo()) {
        newest = step;
        ++redone;
    }
    EXPECT_EQ(redone, editHistoryCapacity);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->after.values[0], static_cast<float>(editHistoryCapacity + 2));
}

TEST(EditHistory, ANewEditAfterUndosDropsTheRedo) {
    EditHistory history;
    history.record(pointWith(0, 0.0f), pointWith(0, 1.0f));
    history.record(pointWith(0, 1.0f), pointWith(0, 2.0f));
    ASSERT_NE(history.undo(), nullptr);
    ASSERT_NE(history.undo(), nullptr);
    EXPECT_FALSE(history.canUndo());
    EXPECT_TRUE(history.canRedo());
    ASSERT_NE(history.redo(), nullptr);
    history.record(pointWith(0, 1.0f), pointWith(1, 5.0f));
    EXPECT_FALSE(history.canRedo());
    const EditStep* step = history.undo();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->before.values[0], 1.0f);
    EXPECT_EQ(history.undo()->before.values[0], 0.0f);
    EXPECT_EQ(history.undo(), nullptr);
}

// Ticks: the parameter, the time, the value the tick sets; then how many steps the history
// holds after it.
struct Tick {
    int parameter;
    std::uint64_t ms;
    float value;
    int steps;
};

TEST(EditSteps, WheelTicksCloseTogetherOnOneControlAreOneStep) {
    const Tick ticks[] = {
        {12, 1000, 0.52f, 1},
        {12, 1100, 0.54f, 1},
        {12, 1100 + wheelRunGapMs, 0.56f, 1},        // the gap at its longest
        {12, 1101 + 2 * wheelRunGapMs, 0.58f, 2},    // a pause: a new run
        {13, 1200 + 2 * wheelRunGapMs, 0.1f, 3},     // another control
        {12, 1250 + 2 * wheelRunGapMs, 0.6f, 4},     // and back
    };
    EditorState editor;
    PointOperations ops;
    ops.now.values[12] = 0.5f;
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.ms);
        const EditPoint before = ops.editPoint();
        ops.now.values[t.parameter] = t.value;
        recordWheelTick(editor, ops, before, t.parameter, t.ms);
        EXPECT_EQ(editor.history.count, t.steps);
    }
    // Undone step by step: the last run, the other control, the second run, the first run.
    const float depthAfterUndo[] = {0.58f, 0.58f, 0.56f, 0.5f};
    for (const float depth : depthAfterUndo) {
        ASSERT_TRUE(undoStep(editor, ops));
        EXPECT_EQ(ops.now.values[12], depth);
    }
    EXPECT_FALSE(undoStep(editor, ops));
    EXPECT_EQ(ops.now.values[13], 0.0f);
    editor.dragStepOpen = true;   // in mid-drag the history stays put
    EXPECT_FALSE(redoStep(editor, ops));
    EXPECT_EQ(ops.now.values[12], 0.5f);
    editor.dragStepOpen = false;
    // A run does not go on into a step that was undone and redone.
    ASSERT_TRUE(redoStep(editor, ops));
    const EditPoint before = ops.editPoint();
    ops.now.values[12] = 0.9f;
    recordWheelTick(editor, ops, before, 12, 1101);
    EXPECT_EQ(editor.history.count, 2);
}

TEST(EditSteps, AGestureThatMovesNothingIsNoStepAndKeysPickTheirWay) {
    EditorState editor;
    PointOperations ops;
    recordStep(editor, ops, ops.editPoint());
    EXPECT_FALSE(editor.history.canUndo());
    changeProgramAsStep(editor, ops, 4);
    ASSERT_TRUE(editor.history.canUndo());
    EXPECT_EQ(editor.history.steps[0].before.program, 0);
    EXPECT_EQ(editor.history.steps[0].after.program, 4);
    // Letter, Shift: what the key does to the program.
    struct Key {
        char32_t letter;
        bool shift;
        bool taken;
        int program;
    };
    const Key keys[] = {
        {U'z', false, true, 0}, {U'Z', true, true, 4}, {U'Z', false, true, 0},
        {U'y', false, true, 4}, {U'x', false, false, 4}, {U'z', false, true, 0},
    };
    for (const Key& k : keys) {
        EXPECT_EQ(historyKey(editor, ops, k.letter, k.shift), k.taken);
        EXPECT_EQ(ops.now.program, k.program);
    }
    // From the host: Control is bit 8, Shift bit 1; without Control the key is not ours.
    EXPECT_FALSE(hostHistoryKey(editor, ops, 'y', 0));
    EXPECT_EQ(ops.now.program, 0);
    EXPECT_TRUE(hostHistoryKey(editor, ops, 'z', 8 | 1));
    EXPECT_EQ(ops.now.program, 4);
}

}  // namespace
