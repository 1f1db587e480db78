// The editor's plain arithmetic: the spatial field's frequency axis, the pointer mapping, the
// knob cache keys, the rounded-rectangle figure and the timer's decisions.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/editor_timer.h"
#include "editor/primitives.h"
#include "editor/field_display.h"

namespace {

TEST(SpatialFieldAxis, MapsThreeDecadesOver420Units) {
    struct Case {
        float hz, y;
    };
    // Heights follow y = 534 - 140 * log10(hz / 20): 200 Hz is one decade up, giving 394, and
    // 632.46 Hz is one and a half, giving 324. Frequencies outside 20 Hz to 20 kHz, negative ones
    // included, land on the nearer end.
    const Case cases[] = {{20.0f, 534.0f}, {20000.0f, 114.0f}, {632.46f, 324.0f}, {200.0f, 394.0f},
                          {5.0f, 534.0f},  {40000.0f, 114.0f}, {-1.0f, 534.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_NEAR(frequencyToY(c.hz), c.y, 0.01f);
    }
    EXPECT_NEAR(yToFrequency(114.0f), 20000.0f, 0.5f);
    EXPECT_NEAR(yToFrequency(534.0f), 20.0f, 0.001f);
    EXPECT_NEAR(yToFrequency(50.0f), 20000.0f, 0.5f);
    EXPECT_NEAR(yToFrequency(600.0f), 20.0f, 0.001f);
    // Dividing by hz makes the tolerance relative: 1e-4 allows 0.4 Hz at 4 kHz.
    for (const float hz : {31.5f, 260.0f, 4000.0f, 15000.0f}) {
        EXPECT_NEAR(yToFrequency(frequencyToY(hz)) / hz, 1.0f, 1e-4f) << hz;
    }
}

TEST(PointerMapping, DividesByTheScaleAndTruncates) {
    struct Case {
        int x, y;
        float scale;
        int wantX, wantY;
    };
    // 829 / 0.8 is 1036.25 and 3 / 0.8 is 3.75, which must give 3, not 4.
    const Case cases[] = {
        {800, 20, 0.8f, 1000, 25}, {829, 20, 0.8f, 1036, 25}, {3, 3, 0.8f, 3, 3},
        {540, 340, 1.0f, 540, 340}, {100, 50, 0.0f, 100, 50},   // a scale not above 0.01 counts as 1
    };
    for (const Case& c : cases) {
        const DesignPoint p = designPoint(c.x, c.y, c.scale);
        EXPECT_EQ(p.x, c.wantX) << c.x << " at " << c.scale;
        EXPECT_EQ(p.y, c.wantY) << c.y << " at " << c.scale;
    }
}

TEST(KnobCache, KeysAreRoundedRadiiWithinTenTo72) {
    // 5 and 100 are clamped to the ends of the range; 17.5 shows a half rounding up.
    EXPECT_EQ(knobCacheKey(5.0f), 10);
    EXPECT_EQ(knobCacheKey(100.0f), 72);
    EXPECT_EQ(knobCacheKey(17.5f), 18);
    EXPECT_EQ(knobCacheKey(28.0f), 28);
}

TEST(RoundedRect, SmallOrFlatShapesArePlainRectangles) {
    const Path flat = roundedRectPath(0, 0, 100, 0.4f, 6.0f);
    ASSERT_EQ(flat.count, 1);
    EXPECT_EQ(flat.elements[0].part, Path::Part::rect);
    // Radius 6 needs a 12-unit arc box, more than the height of 8, so the box shrinks to 8 and the
    // second arc's box begins at 10 + 100 - 8 = 102.
    const Path tall = roundedRectPath(10, 20, 100, 8, 6.0f);   // the height bounds the corner
    ASSERT_EQ(tall.count, 4);
    EXPECT_FLOAT_EQ(tall.elements[0].c, 8.0f);
    EXPECT_FLOAT_EQ(tall.elements[1].a, 10.0f + 100.0f - 8.0f);
    EXPECT_FLOAT_EQ(tall.elements[2].start, 0.0f);
    EXPECT_FLOAT_EQ(tall.elements[3].start, 90.0f);
    EXPECT_TRUE(tall.closed);
}

TEST(EditorTick, TypingExpiresAfterEightSeconds) {
    EditorState e;
    e.valueEntry.target = 4;
    e.valueEntry.text = u"12";
    e.valueEntry.lastKeyMs = 1000;
    EXPECT_EQ(tickEditor(e, {0, 0, 1, true, 9000}), TickResult::moving) << "8000 ms is not yet stale";
    EXPECT_EQ(e.valueEntry.text, u"12");
    // The last key is now 8001 ms old, so the text is cleared; that change gets one last frame
    // before the editor goes still.
    EXPECT_EQ(tickEditor(e, {0, 0, 1, true, 9001}), TickResult::finalFrame);
    EXPECT_TRUE(e.valueEntry.text.empty());
    EXPECT_EQ(tickEditor(e, {0, 0, 1, true, 9021}), TickResult::still);
}

TEST(EditorTick, AwakeAudioKeepsItMovingAndLevelsSnapToZero) {
    EditorState e;
    EXPECT_EQ(tickEditor(e, {0, 0, 1, false, 0}), TickResult::moving);
    // One tick takes the level from 0.0005 to 0.00039, a factor of 0.78; snapping it to zero lets
    // the meter come to rest.
    e.meterLevelLeft = 0.0005f;
    EXPECT_EQ(tickEditor(e, {0, 0, 1, true, 0}), TickResult::finalFrame);
    EXPECT_EQ(e.meterLevelLeft, 0.0f) << "0.00039 is below the floor";
}

}  // namespace
