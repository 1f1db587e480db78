/*
 * These tests drive one band of the reference processor at a time with constants, sines, noise or
 * an impulse, and compare the output with values worked out from mid/side arithmetic. Some also
 * read the band's internal state, such as its envelope, write index or tap delays, to tell which
 * stages ran. makeBand prepares each band: controls first, then setup for rate and centre, then
 * snap. Expectations therefore hold from the first sample on, except where a test first lets the
 * band settle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dsp/reference/band_processor.h"
#include "support/signal.h"

namespace {

// A band processor with controls of its own.
struct Band : BandProcessor {
    BandControls controls;
    // Hides the base method and passes this band's own controls, so that tests can change controls
    // between samples without handing them over in each call.
    void process(float inL, float inR, float& outL, float& outR) {
        BandProcessor::process(controls, inL, inR, outL, outR);
    }
};

// The brace lists in the tests give width, depth, spread, phase recovery and gravity, in that
// order. index must be 0 to 2 and selects the low, middle or high centre.
std::unique_ptr<Band> makeBand(int index, float rate, BandSettings s = {}) {
    auto band = std::make_unique<Band>();
    band->controls.width = s.width;
    band->controls.depth = s.depth;
    band->controls.spread = s.spread;
    band->controls.phaseRecovery = s.phaseRecovery;
    band->controls.gravity = s.gravity;
    const float centres[] = {120.0f, 1200.0f, 7500.0f};
    band->setup(rate, centres[index], index);
    band->controls.snap();
    return band;
}

testsig::StereoProcess processOf(Band& band) {
    // The band is captured by reference, so it must outlive the returned function.
    return [&band](float l, float r, float& ol, float& orr) { band.process(l, r, ol, orr); };
}

TEST(BandProcessor, NeutralAndNarrowImages) {
    constexpr float scale = 0.99999994f;   // 0.70710677 squared
    struct Case {
        const char* name;
        float width, gravity, inL, inR, wantL, wantR;
    };
    // Left is (mid + side) times 0.7071 and right is (mid - side) times 0.7071. Width 0 leaves
    // only the mid, so both sides get (0.6 - 0.2) / 2 = 0.2. For gravity -1, left is (1.3 + 1.0) /
    // 2 = 1.15 and right is (1.3 - 1.0) / 2 = 0.15, each times scale.
    const Case cases[] = {
        {"neutral is transparent", 1.0f, 0.0f, 0.6f, -0.2f, 0.6f * scale, -0.2f * scale},
        {"width 0 is mono", 0.0f, 0.0f, 0.6f, -0.2f, 0.2f * scale, 0.2f * scale},
        // Gravity -1: mid 1.3 c, side 1.0 c before width, so the image leans left.
        {"gravity left", 1.0f, -1.0f, 1.0f, 1.0f, 1.15f * scale, 0.15f * scale},
        {"gravity right", 1.0f, 1.0f, 1.0f, 1.0f, 0.15f * scale, 1.15f * scale},
    };
    for (int index = 0; index < 3; ++index) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", band " << index);
            auto band = makeBand(index, 48000.0f, {c.width, 0, 0, 0, c.gravity});
            float l = 0.0f, r = 0.0f;
            // The input is constant and only the last of the 64 outputs is compared.
            for (int i = 0; i < 64; ++i) {
                band->process(c.inL, c.inR, l, r);
            }
            EXPECT_NEAR(l, c.wantL, 2e-7f);
            EXPECT_NEAR(r, c.wantR, 2e-7f);
        }
    }
}

TEST(BandProcessor, WidthLineAndExciterEngageOnlyAbove1001) {
    struct Case {
        int index;
        float width;
        bool wantLine, wantExciter;
    };
    // 1.001 itself must still leave both stages off, while 1.002 must switch them on.
    const Case cases[] = {
        {1, 1.001f, false, false}, {1, 1.002f, true, true},
        {0, 1.5f, true, false},    // the low band has no harmonics
        {2, 2.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << c.index << " width " << c.width);
        auto band = makeBand(c.index, 48000.0f, {c.width, 0, 0, 0, 0});
        testsig::Noise noise;
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < 100; ++i) {
            band->process(noise.next(), noise.next(), l, r);
        }
        // State stands in for a listening test: a stage that was never fed still has its write
        // index or previous input at zero.
        EXPECT_EQ(band->widthLine.writeIndex != 0, c.wantLine);
        EXPECT_EQ(band->exciter.prevInput != 0.0f, c.wantExciter);
    }
}

TEST(BandProcessor, WidthScalesTheSideOnly) {
    // Width 1.5 in the low band: side gain 1.5 apart from the 16 % width-line blend.
    auto wide = makeBand(0, 48000.0f, {1.5f, 0, 0, 0, 0});
    const std::vector<float> s = testsig::sine(100, 48000, 24000, 0.25);
    // Opposite channels cancel in the mid and leave a pure side signal; the later run with equal
    // channels is a pure mid signal.
    std::vector<float> negative(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        negative[i] = -s[i];
    }
    const testsig::Stereo out = testsig::run(processOf(*wide), s, negative);
    const float sideGain = testsig::rms(out.left, 12000) / testsig::rms(s, 12000);
    // The wide tolerance leaves room for the width-line blend. The mid check below is a thousand
    // times tighter because width must not touch the mid.
    EXPECT_NEAR(sideGain, 1.5f, 0.1f);
    const testsig::Stereo mono = testsig::run(processOf(*wide), s, s);
    EXPECT_NEAR(testsig::rms(mono.left, 12000) / testsig::rms(s, 12000), 1.0f, 1e-4f);
}

TEST(BandProcessor, PhaseRecoveryRepairsAntiPhaseAndReleases) {
    const float rate = 48000.0f;
    auto band = makeBand(1, rate, {1.0f, 0, 0, 1.0f, 0});
    const std::vector<float> s = testsig::sine(1200, rate, 48000, 0.5);
    std::vector<float> negative(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        negative[i] = -s[i];
    }
    const testsig::Stereo out = testsig::run(processOf(*band), s, negative);
    EXPECT_NEAR(band->envelope, 1.0f, 0.01f);
    // Steady state: the side is scaled by sqrt(1 - 0.86^2) and 0.96 * 0.86 of the rotated
    // (all-passed, so equally loud) side is folded into the mid.
    std::vector<float> midOut(s.size()), sideOut(s.size()), sideIn(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        midOut[i] = (out.left[i] + out.right[i]) * 0.70710677f;
        sideOut[i] = (out.left[i] - out.right[i]) * 0.70710677f;
        // With opposite channels the input side is 1.414 times the sine and the input mid is zero,
        // so whatever appears in midOut was folded in from the side.
        sideIn[i] = (s[i] - negative[i]) * 0.70710677f;
    }
    // In numbers, the side drops to sqrt(1 - 0.7396), about 0.510 of its input level, and the mid
    // rises to about 0.826 of it.
    EXPECT_NEAR(testsig::rms(sideOut, 24000) / testsig::rms(sideIn, 24000), std::sqrt(1.0f - 0.86f * 0.86f), 0.005f);
    EXPECT_NEAR(testsig::rms(midOut, 24000) / testsig::rms(sideIn, 24000), 0.96f * 0.86f, 0.005f);

    // Silence reads as correlation 1 once the statistics have faded below 1e-8; from then
    // the envelope releases with its 90 ms time constant.
    float l = 0.0f, r = 0.0f;
    // The count limits the loop if the statistics never fade; the assertion after it then fails
    // instead of the release being measured too early.
    for (int i = 0; i < 48000 && band->statLL + band->statRR > 1e-8f; ++i) {
        band->process(0.0f, 0.0f, l, r);
    }
    ASSERT_LE(band->statLL + band->statRR, 1e-8f);
    const float before = band->envelope;
    // About 4320 samples, one time constant, so the envelope should fall to about 0.368 of its
    // earlier value.
    for (int i = 0; i < static_cast<int>(rate * 0.09f); ++i) {
        band->process(0.0f, 0.0f, l, r);
    }
    EXPECT_NEAR(band->envelope / before, std::exp(-1.0f), 0.01f);
}

TEST(BandProcessor, PhaseRecoveryLeavesCorrelatedMaterialAlone) {
    auto repaired = makeBand(1, 48000.0f, {1.0f, 0, 0, 1.0f, 0});
    auto plain = makeBand(1, 48000.0f, {1.0f, 0, 0, 0.0f, 0});
    // Once the first noisy estimates have released, the two bands agree bit for bit.
    testsig::Noise noise;
    for (int i = 0; i < 48000; ++i) {
        const float common = noise.next();
        // Shared noise plus 0.3 of independent noise per channel gives a correlation near 1 /
        // 1.09, about 0.92, so there is no anti-phase to repair.
        const float l = common + 0.3f * noise.next(), r = common + 0.3f * noise.next();
        float al = 0, ar = 0, bl = 0, br = 0;
        repaired->process(l, r, al, ar);
        plain->process(l, r, bl, br);
        // Exact equality is asked for, not closeness: after half a second the repair stage must
        // have no effect at all, not merely a small one.
        if (i >= 24000) {
            ASSERT_EQ(al, bl) << i;
            ASSERT_EQ(ar, br) << i;
        }
    }
}

TEST(BandProcessor, SpreadGrowsASideFromMono) {
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        auto band = makeBand(index, 48000.0f, {1.0f, 0, 1.0f, 0, 0});
        const double hz[] = {100, 1200, 7000};
        // The same sine goes to both channels, so the input correlation is 1 and any drop comes
        // from the spread. The lower limit keeps the result from turning into an anti-phase image.
        const std::vector<float> s = testsig::sine(hz[index], 48000, 48000, 0.5);
        const testsig::Stereo out = testsig::run(processOf(*band), s, s);
        const double corr = testsig::correlation(out.left, out.right, 24000);
        EXPECT_LT(corr, 0.95);
        EXPECT_GT(corr, -0.2);
    }
}

TEST(BandProcessor, DepthAddsReflectionsAfterTheTaps) {
    auto band = makeBand(1, 48000.0f, {1.0f, 1.0f, 0, 0, 0});
    // An impulse: the dry part comes at once, the earliest reflection 3.73 ms later.
    float l = 0.0f, r = 0.0f;
    band->process(1.0f, 1.0f, l, r);
    EXPECT_GT(l, 0.5f);
    // 0.00373 * 48000 is 179.04, cut to 179, so the quiet stretch checked below runs from sample 8
    // to 174.
    const int firstTap = static_cast<int>(0.00373f * 48000.0f);
    float tail = 0.0f;
    for (int i = 1; i < 2000; ++i) {
        band->process(0.0f, 0.0f, l, r);
        if (i >= 8 && i < firstTap - 4) {   // past the air filter's own short tail
            ASSERT_LT(std::fabs(l) + std::fabs(r), 1e-3f) << i;
        }
        // The sum also takes in the air filter's tail and the quiet stretch, which add little
        // beside the reflections.
        tail += std::fabs(l) + std::fabs(r);
    }
    EXPECT_GT(tail, 0.1f);
}

TEST(BandProcessor, MuteFreezesAndUnmuteResumes) {
    // Both bands get the same settings and input, so any later difference can only come from the
    // muted period.
    auto reference = makeBand(2, 48000.0f, {1.6f, 0.5f, 0.6f, 1.0f, 0.2f});
    auto muted = makeBand(2, 48000.0f, {1.6f, 0.5f, 0.6f, 1.0f, 0.2f});
    testsig::Noise noise;
    std::vector<float> input(8000);
    for (float& x : input) {
        x = noise.next();
    }
    float l = 0, r = 0, ml = 0, mr = 0;
    for (size_t i = 0; i < 4000; ++i) {
        reference->process(input[i], input[i] * 0.5f, l, r);
        muted->process(input[i], input[i] * 0.5f, ml, mr);
    }
    muted->controls.mute = 1;
    for (int i = 0; i < 3000; ++i) {
        // This noise is unlike the reference input. If any filter, delay line or smoother took it
        // in, or merely moved on while muted, the exact comparison after unmuting would fail.
        muted->process(noise.next(), noise.next(), ml, mr);
        ASSERT_EQ(ml, 0.0f);
        ASSERT_EQ(mr, 0.0f);
    }
    muted->controls.mute = 0;
    // Input resumes at 4000, the sample after the last one both bands heard, as if the muted 3000
    // had not happened.
    for (size_t i = 4000; i < input.size(); ++i) {
        reference->process(input[i], input[i] * 0.5f, l, r);
        muted->process(input[i], input[i] * 0.5f, ml, mr);
        ASSERT_EQ(ml, l) << i;
        ASSERT_EQ(mr, r) << i;
    }
}

TEST(BandProcessor, StableAtEveryRate) {
    for (float rate : {22050.0f, 44100.0f, 96000.0f, 192000.0f, 384000.0f}) {
        SCOPED_TRACE(rate);
        auto band = makeBand(0, rate, {2.0f, 1.0f, 1.0f, 1.0f, -1.0f});
        if (rate == 384000.0f) {
            // 9132 samples at 384 kHz are about 23.8 ms; at 48 kHz the same tap would need only
            // about 1142.
            EXPECT_NEAR(band->tapDelay[7], 9132.0f, 2.0f);   // beyond the line, read at 8188
        }
        testsig::Noise noise;
        float l = 0, r = 0, largest = 0;
        for (int i = 0; i < 40000; ++i) {
            band->process(noise.next(), noise.next(), l, r);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
            largest = std::max(largest, std::fabs(l) + std::fabs(r));
        }
        // The finite check alone would miss a feedback path that grows slowly, so the peak of
        // |left| + |right| is bounded as well.
        EXPECT_LT(largest, 20.0f);
    }
}

}  // namespace
