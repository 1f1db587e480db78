/*
 * Turns finished gestures into before and after pairs in the editor's history, and moves the
 * instance along those pairs for undo and redo. The recording functions read the after state
 * themselves, so a caller must take its before point first and apply the change before calling.
 * Wheel ticks share a run kept in EditorState, which lets several ticks grow one step; the other
 * gestures, and undo and redo, end that run.
 */
#include "editor/edit_steps.h"

namespace {

// No parameter index equals -1, so the next tick starts a new step.
void endWheelRun(EditorState& editor) { editor.wheelRunParameter = -1; }

}  // namespace

void recordStep(EditorState& editor, const ConsoleOperations& operations, const EditPoint& before) {
    endWheelRun(editor);
    const EditPoint after = operations.editPoint();
    if (after != before) {
        editor.history.record(before, after);
    }
}

void recordWheelTick(EditorState& editor, const ConsoleOperations& operations, const EditPoint& before,
                     std::int32_t parameter, std::uint64_t nowMs) {
    const EditPoint after = operations.editPoint();
    // The order check comes first because the times are unsigned: an earlier nowMs would wrap to a
    // huge gap. Ticks at 1000 and 1500 ms join, but one at 1501 does not.
    const bool goesOn = editor.wheelRunParameter == parameter && nowMs >= editor.wheelRunLastMs &&
                        nowMs - editor.wheelRunLastMs <= wheelRunGapMs;
    if (!(goesOn && editor.history.extendLast(after))) {
        if (after == before) {
            return;   // a tick against the end of the range starts nothing
        }
        editor.history.record(before, after);
    }
    editor.wheelRunParameter = parameter;
    editor.wheelRunLastMs = nowMs;
}

void changeProgramAsStep(EditorState& editor, ConsoleOperations& operations, std::int32_t program) {
    const EditPoint before = operations.editPoint();
    operations.changeProgram(program);
    recordStep(editor, operations, before);
}

bool undoStep(EditorState& editor, ConsoleOperations& operations) {
    endWheelRun(editor);
    if (editor.dragStepOpen) {
        return false;   // a key in mid-drag: the drag's step is not finished
    }
    const EditStep* step = editor.history.undo();
    if (step == nullptr) {
        return false;
    }
    // The history has already moved its position, so this call must follow. moveEdit takes the
    // state being left and then the one to reach; redoStep passes them the other way round.
    operations.moveEdit(step->after, step->before);
    return true;
}

bool redoStep(EditorState& editor, ConsoleOperations& operations) {
    endWheelRun(editor);
    if (editor.dragStepOpen) {
        return false;   // a key in mid-drag: the drag's step is not finished
    }
    const EditStep* step = editor.history.redo();
    if (step == nullptr) {
        return false;
    }
    operations.moveEdit(step->before, step->after);
    return true;
}

bool historyKey(EditorState& editor, ConsoleOperations& operations, char32_t letter, bool shift) {
    if (letter == U'z' || letter == U'Z') {
        if (shift) {
            redoStep(editor, operations);
        } else {
            undoStep(editor, operations);
        }
        return true;
    }
    if (letter == U'y' || letter == U'Y') {
        redoStep(editor, operations);
        return true;
    }
    return false;
}

bool hostHistoryKey(EditorState& editor, ConsoleOperations& operations, std::int32_t character,
                    std::int32_t modifiers) {
    constexpr std::int32_t shiftBit = 1, controlBit = 8;
    // Rejecting zero and negative characters here keeps the cast to the unsigned char32_t below
    // meaningful.
    if ((modifiers & controlBit) == 0 || character <= 0) {
        return false;
    }
    return historyKey(editor, operations, static_cast<char32_t>(character), (modifiers & shiftBit) != 0);
}
