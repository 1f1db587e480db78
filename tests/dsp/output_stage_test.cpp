/*
 * Checks the dry/wet blend and the master gain with constant inputs, so each output is a gain that
 * can be computed by hand. makeStage supplies a stage already settled on its targets; the glide
 * test then moves a target to see the smoothing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/engine/output_stage.h"
#include "dsp/blocks/setup_math.h"

namespace {

// The stage with controls of its own.
struct Output : OutputStage {
    OutputControls controls;
    void mix(float wetL, float wetR, float dryL, float dryR, float& outL, float& outR) {
        OutputStage::mix(controls, wetL, wetR, dryL, dryR, outL, outR);
    }
};

Output makeStage(float dryWet, float masterDb) {
    Output out;
    out.outputSmoothing = smoothingCoefficient(48000.0f, 0.004f);
    out.controls.dryWet = dryWet;
    out.controls.masterDb = masterDb;
    // Snapping comes after the targets are set; without it the first sample would still be gliding
    // towards them.
    out.controls.snap();
    return out;
}

TEST(OutputStage, DryWetAndMasterGain) {
    struct Case {
        const char* name;
        float dryWet, masterDb, wet, dry, want;
    };
    const Case cases[] = {
        {"dry only ignores the master", 0.0f, 12.0f, 0.9f, 0.3f, 0.3f},
        {"wet at +6 dB", 1.0f, 6.0f, 0.5f, 0.3f, 0.5f * 1.99526f},
        {"no limiter at +12 dB", 1.0f, 12.0f, 1.0f, 0.0f, 3.98107f},
        {"half blend, master on wet only", 0.5f, -6.0f, 1.0f, 1.0f, 0.5f * 0.501187f + 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output out = makeStage(c.dryWet, c.masterDb);
        float l = 0, r = 0;
        // Expected is wet * gain * dryWet + dry * (1 - dryWet): the half blend gives 0.5 *
        // 0.501187 + 0.5 = 0.7506.
        out.mix(c.wet, -c.wet, c.dry, -c.dry, l, r);
        EXPECT_NEAR(l, c.want, 1e-5f);
        EXPECT_NEAR(r, -c.want, 1e-5f);
    }
    Output dry = makeStage(0.0f, 12.0f);
    float l = 0, r = 0;
    dry.mix(0.77f, 0.1f, 0.123456f, -0.5f, l, r);
    EXPECT_EQ(l, 0.123456f);   // exactly the input
    EXPECT_EQ(r, -0.5f);
}

TEST(OutputStage, MasterGlidesWithFourMillisecondsAndSnapJumps) {
    Output out = makeStage(1.0f, 0.0f);
    out.controls.masterDb = -12.0f;
    const float target = 0.251189f;
    float l = 0, r = 0;
    out.mix(1.0f, 1.0f, 0.0f, 0.0f, l, r);
    EXPECT_GT(l, 0.99f);   // one sample in, barely moved
    for (int i = 1; i < 192; ++i) {   // 4 ms at 48 kHz: 63 % of the way
        out.mix(1.0f, 1.0f, 0.0f, 0.0f, l, r);
    }
    // The glide runs on linear gain: l should be near 0.527, while one running in dB would be at
    // about 0.418 and fail.
    EXPECT_NEAR((1.0f - l) / (1.0f - target), 1.0f - std::exp(-1.0f), 0.01f);
    out.controls.masterDb = 6.0f;
    out.controls.snap();
    out.mix(1.0f, 1.0f, 0.0f, 0.0f, l, r);
    EXPECT_NEAR(l, 1.99526f, 1e-5f);
}

}  // namespace
