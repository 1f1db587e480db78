#include <gtest/gtest.h>

#include <cmath>

#include "dsp/reference/reference_sub_bass_mono.h"
#include "support/signal.h"

namespace {

// The reference stage with controls of its own, as the tests drive it (the shipped stage
// gives the same samples bit for bit; see vector_paths_test).
struct SubBassMono : ReferenceSubBassMono {
    SubBassControls controls;
    void setup(float rate) { ReferenceSubBassMono::setup(controls, rate); }
    void setFrequency(float hz) { controls.setFrequency(hz); }
    void process(float& left, float& right) {
        ReferenceSubBassMono::process(controls, left, right);
    }
};

testsig::StereoProcess processOf(SubBassMono& stage) {
    return [&stage](float l, float r, float& ol, float& orr) {
        ol = l;
        orr = r;
        stage.process(ol, orr);
    };
}

SubBassMono makeStage(float rate, float hz, bool on) {
    SubBassMono stage;
    stage.controls.enabled = on ? 1 : 0;
    stage.setFrequency(hz);
    stage.setup(rate);
    return stage;
}

TEST(SubBassMono, ClampsFrequencyAndGuardsTheHighPass) {
    struct Case {
        float hz, want;
    };
    for (const Case& c : {Case{10, 20}, Case{500, 300}, Case{150, 150}, Case{NAN, 20}}) {
        SubBassMono stage = makeStage(44100.0f, 100.0f, true);
        stage.setFrequency(c.hz);
        EXPECT_FLOAT_EQ(stage.controls.monoHz, c.want) << c.hz;
    }
    // At 44.1 kHz the guard for 300 Hz is 1.15 x 300 = 345 Hz.
    SubBassMono stage = makeStage(44100.0f, 300.0f, true);
    Biquad want;
    designHighPass(want, 345.0f, butterworthQ, 44100.0f);
    EXPECT_EQ(stage.sideHighPass1.b0.load(), want.b0.load());
    EXPECT_EQ(stage.sideHighPass2.a1.load(), want.a1.load());
}

// A jump of the mono frequency on a running stage glides there, and arrives at exactly the
// design of a stage set up at the new frequency.
TEST(SubBassMono, JumpGlidesToExactlyTheDesignOfTheStoredFrequency) {
    const auto sameDesign = [](const Biquad& a, const Biquad& b) {
        return a.b0.load() == b.b0.load() && a.b1.load() == b.b1.load() && a.b2.load() == b.b2.load() &&
               a.a1.load() == b.a1.load() && a.a2.load() == b.a2.load();
    };
    const auto sameStage = [&](const SubBassMono& a, const SubBassMono& b) {
        const Biquad* ours[] = {&a.midSplit.lowPass2, &a.sideSplit.highPass1, &a.sideHighPass2, &a.midAllPass1};
        const Biquad* theirs[] = {&b.midSplit.lowPass2, &b.sideSplit.highPass1, &b.sideHighPass2, &b.midAllPass1};
        bool same = true;
        for (int i = 0; i < 4; ++i) {
            same = same && sameDesign(*ours[i], *theirs[i]);
        }
        return same;
    };
    struct Case {
        float from, to;
    };
    for (const Case& c : {Case{20, 300}, Case{300, 20}, Case{100, 120}}) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        SubBassMono settled = makeStage(48000.0f, c.to, true);
        SubBassMono stage = makeStage(48000.0f, c.from, true);
        testsig::Noise noise;
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < 1000; ++i) {
            left = noise.next();
            right = noise.next();
            stage.process(left, right);
        }
        stage.setFrequency(c.to);
        for (int i = 0; i < 40; ++i) {
            stage.process(left, right);
        }
        EXPECT_FALSE(sameStage(stage, settled)) << "no glide";
        for (int i = 0; i < 6000; ++i) {   // 4 octaves at 64 octaves a second
            stage.process(left, right);
        }
        EXPECT_TRUE(sameStage(stage, settled));
    }
}

TEST(SubBassMono, RemovesLowSideAndKeepsMono) {
    const float rate = 48000.0f;
    const std::vector<float> tone = testsig::sine(40, rate, 96000, 0.5);
    std::vector<float> negative(tone.size());
    for (size_t i = 0; i < tone.size(); ++i) {
        negative[i] = -tone[i];
    }

    // A 40 Hz side signal below a 100 Hz mono frequency comes out almost silent, and the
    // compensation gain sits at its +3 dB limit.
    SubBassMono side = makeStage(rate, 100.0f, true);
    const testsig::Stereo s = testsig::run(processOf(side), tone, negative);
    EXPECT_LT(testsig::toDb(testsig::rms(s.left, 48000) / testsig::rms(tone, 48000)), -30.0);
    EXPECT_NEAR(side.gain, maxLowEndGain, 1e-4f);

    // A mono input passes at unity gain, only turned in phase.
    SubBassMono mono = makeStage(rate, 100.0f, true);
    const testsig::Stereo m = testsig::run(processOf(mono), tone, tone);
    EXPECT_NEAR(testsig::rms(m.left, 48000) / testsig::rms(tone, 48000), 1.0f, 1e-3f);
    EXPECT_NEAR(mono.gain, 1.0f, 1e-6f);
    EXPECT_NEAR(testsig::correlation(m.left, m.right, 48000), 1.0, 1e-6);

    // Side content well above the mono frequency stays.
    const std::vector<float> high = testsig::sine(1000, rate, 48000, 0.5);
    std::vector<float> highNegative(high.size());
    for (size_t i = 0; i < high.size(); ++i) {
        highNegative[i] = -high[i];
    }
    SubBassMono keep = makeStage(rate, 100.0f, true);
    const testsig::Stereo k = testsig::run(processOf(keep), high, highNegative);
    EXPECT_NEAR(testsig::rms(k.left, 24000) / testsig::rms(high, 24000), 1.0f, 0.01f);
}

TEST(SubBassMono, SwitchedOffIsExactlyTransparentAfterTheFade) {
    SubBassMono stage = makeStage(48000.0f, 120.0f, true);
    testsig::Noise noise;
    float l = 0, r = 0;
    for (int i = 0; i < 4800; ++i) {
        l = noise.next();
        r = noise.next();
        stage.process(l, r);
    }
    stage.controls.enabled = 0;
    // About 8 ms x ln(1 / 5e-4), 61 ms, to fall below the threshold.
    const int fade = static_cast<int>(0.0608f * 48000.0f);
    for (int i = 0; i < 4800; ++i) {
        const float inL = noise.next(), inR = noise.next();
        l = inL;
        r = inR;
        stage.process(l, r);
        if (i > fade + 20) {
            ASSERT_EQ(l, inL) << i;
            ASSERT_EQ(r, inR) << i;
        } else if (i < fade - 100) {
            ASSERT_TRUE(l != inL || r != inR) << i;
        }
    }
}

}  // namespace
