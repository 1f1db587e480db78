// The audio callback frame through the descriptor: pointer rules, in-place and mono hosts,
// the silence sleep.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <vector>

#include "module_loader.h"
#include "test_signal.h"
#include "test_host.h"
#include "vst2/vendor_calls.h"

namespace {

using testhost::Effect;
using testhost::moduleEntry;

constexpr int frames = 256;
constexpr float untouched = 7.0f;   // a value no output of the engine takes here

std::vector<float> tone(double hz, double amplitude = 0.5) { return testhost::sine(hz, 44100.0, frames, amplitude); }

TEST(AudioFrame, RefusesMissingOutputsAndEmptyBlocks) {
    Effect fx(moduleEntry());
    std::vector<float> in = tone(440.0), outL(frames, untouched), outR(frames, untouched);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    fx.process(inputs, outputs, 0);
    fx.process(inputs, outputs, -5);
    float* secondMissing[2] = {outL.data(), nullptr};
    fx.process(inputs, secondMissing, frames);
    float* firstMissing[2] = {nullptr, outR.data()};
    fx.process(inputs, firstMissing, frames);
    fx.process(inputs, nullptr, frames);
    EXPECT_EQ(outL, std::vector<float>(frames, untouched));
    EXPECT_EQ(outR, std::vector<float>(frames, untouched));
}

TEST(AudioFrame, MissingInputGivesSilence) {
    Effect fx(moduleEntry());
    std::vector<float> outL(frames, untouched), outR(frames, untouched), in = tone(440.0);
    float* outputs[2] = {outL.data(), outR.data()};
    fx.process(nullptr, outputs, frames);
    EXPECT_EQ(outL, std::vector<float>(frames, 0.0f));
    EXPECT_EQ(outR, std::vector<float>(frames, 0.0f));
    outL.assign(frames, untouched);
    outR.assign(frames, untouched);
    float* noFirst[2] = {nullptr, in.data()};
    fx.process(noFirst, outputs, frames);
    EXPECT_EQ(outL, std::vector<float>(frames, 0.0f));
    EXPECT_EQ(outR, std::vector<float>(frames, 0.0f));
}

// A mono host passes no second input: the first one feeds both sides, as if the host had
// passed it twice. In-place buffers give what separate buffers give.
TEST(AudioFrame, MonoHostAndInPlaceBuffersMatchSeparateBuffers) {
    const std::vector<float> left = tone(220.0), right = tone(1330.0, 0.3);
    struct Result {
        std::vector<float> l, r;
    };
    auto run = [&](auto&& call) {
        Effect fx(moduleEntry());
        fx.dispatch(vst2::effSetProgram, 0, 4);   // a wide preset: the two sides differ
        Result result;
        for (int block = 0; block < 8; ++block) {
            call(fx, result);
        }
        return result;
    };
    const Result separate = run([&](Effect& fx, Result& out) {
        std::vector<float> l = left, r = right, oL(frames), oR(frames);
        fx.processStereo(l, r, oL, oR);
        out = {oL, oR};
    });
    const Result inPlace = run([&](Effect& fx, Result& out) {
        std::vector<float> l = left, r = right;
        float* buffers[2] = {l.data(), r.data()};
        fx.process(buffers, buffers, frames);
        out = {l, r};
    });
    EXPECT_EQ(inPlace.l, separate.l);
    EXPECT_EQ(inPlace.r, separate.r);

    const Result doubled = run([&](Effect& fx, Result& out) {
        std::vector<float> l = left, oL(frames), oR(frames);
        float* inputs[2] = {l.data(), l.data()};
        float* outputs[2] = {oL.data(), oR.data()};
        fx.process(inputs, outputs, frames);
        out = {oL, oR};
    });
    const Result mono = run([&](Effect& fx, Result& out) {
        std::vector<float> l = left, oL(frames), oR(frames);
        float* inputs[2] = {l.data(), nullptr};
        float* outputs[2] = {oL.data(), oR.data()};
        fx.process(inputs, outputs, frames);
        out = {oL, oR};
    });
    EXPECT_EQ(mono.l, doubled.l);
    EXPECT_EQ(mono.r, doubled.r);
    EXPECT_TRUE(testhost::allFinite(mono.l) && testhost::peak(mono.l) > 0.01f);
}

// The monitoring switches, set through the effect's own vendor call as the render tool sets
// them: off in a new instance, in no state, and applied to the final output of every block,
// in place or not, over blocks longer than the engine's chunks.
TEST(AudioFrame, ListenSwitchesShapeTheFinalOutputOnly) {
    constexpr int longBlock = 1300;
    const std::vector<float> left = testhost::sine(220.0, 44100.0, longBlock),
                             right = testhost::sine(1330.0, 44100.0, longBlock, 0.3);
    struct Heard {
        std::vector<float> l, r;
    };
    // The fourth block of a wide preset through a fresh instance; mode -1 sends no call.
    auto run = [&](std::intptr_t mode, bool inPlace, bool hostBypass = false) {
        Effect fx(moduleEntry());
        fx.dispatch(vst2::effSetProgram, 0, 4);
        const std::string before = fx.chunk();
        if (mode >= 0) {
            EXPECT_EQ(fx.dispatch(vst2::effVendorSpecific, vendorcall::listen, mode), 1);
        }
        EXPECT_EQ(fx.chunk(), before) << "no state holds the switches";
        fx.dispatch(vst2::effSetBypass, 0, hostBypass ? 1 : 0);
        Heard heard;
        for (int block = 0; block < 4; ++block) {
            std::vector<float> l = left, r = right, oL(longBlock), oR(longBlock);
            if (inPlace) {
                float* buffers[2] = {l.data(), r.data()};
                fx.process(buffers, buffers, longBlock);
                heard = {l, r};
            } else {
                fx.processStereo(l, r, oL, oR);
                heard = {oL, oR};
            }
        }
        return heard;
    };
    using Rule = float (*)(float out, float in);
    const Rule same = [](float out, float) { return out; };
    const Rule minusInput = [](float out, float in) { return out - in; };
    // How many frames differ from `base` taken through `rule` per side, then mono-summed or not.
    auto wrongFrames = [&](const Heard& heard, const Heard& base, Rule rule, bool mono) {
        int wrong = 0;
        for (int i = 0; i < longBlock; ++i) {
            float l = rule(base.l[i], left[i]), r = rule(base.r[i], right[i]);
            if (mono) {
                l = r = (l + r) / 2.0f;
            }
            wrong += heard.l[i] != l || heard.r[i] != r ? 1 : 0;
        }
        return wrong;
    };

    const Heard plain = run(-1, false);
    ASSERT_TRUE(testhost::allFinite(plain.l) && testhost::peak(plain.l) > 0.01f);
    EXPECT_NE(plain.l, plain.r) << "a new instance does not listen in mono";
    EXPECT_GT(wrongFrames(plain, plain, minusInput, false), 0) << "nor to the delta";
    EXPECT_EQ(wrongFrames(run(vendorcall::listenMono, false), plain, same, true), 0);
    EXPECT_EQ(wrongFrames(run(vendorcall::listenMono, true), plain, same, true), 0);
    EXPECT_EQ(wrongFrames(run(vendorcall::listenDelta, true), plain, minusInput, false), 0);
    EXPECT_EQ(wrongFrames(run(vendorcall::listenDelta, false), plain, minusInput, false), 0);
    EXPECT_EQ(wrongFrames(run(vendorcall::listenBits, true), plain, minusInput, true), 0);
    EXPECT_EQ(wrongFrames(run(0, true), plain, same, false), 0) << "both off again";

    // The host's bypass passes the input: its delta is silence, its mono the input's sum.
    const Heard bypassedInput = {left, right};
    EXPECT_EQ(wrongFrames(run(vendorcall::listenMono, false, true), bypassedInput, same, true), 0);
    const Heard bypassedDelta = run(vendorcall::listenDelta, true, true);
    EXPECT_EQ(bypassedDelta.l, std::vector<float>(longBlock, 0.0f));
    EXPECT_EQ(bypassedDelta.r, std::vector<float>(longBlock, 0.0f));

    Effect fx(moduleEntry());
    EXPECT_EQ(fx.dispatch(vst2::effVendorSpecific, 0, vendorcall::listenMono), 0) << "not our call";
}

// Denormal input reads as zero and denormal results flush to zero inside the block; the
// host's own floating-point mode is back when the call returns.
TEST(AudioFrame, FlushesDenormalsInsideTheBlockOnly) {
    Effect fx(moduleEntry());
    const unsigned hostMode = _mm_getcsr() & ~0x8040u;
    _mm_setcsr(hostMode);
    std::vector<float> l(frames, 1e-39f), r(frames, -1e-39f), oL(frames, untouched), oR(frames, untouched);
    ASSERT_NE(l[0] * 1.0f, 0.0f);   // the host's mode keeps denormals
    fx.processStereo(l, r, oL, oR);
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, hostMode & ~0x3Fu);   // the control bits; the low six are sticky flags
    EXPECT_EQ(oL, std::vector<float>(frames, 0.0f));
    EXPECT_EQ(oR, std::vector<float>(frames, 0.0f));
}

float blockPeak(const std::vector<float>& l, const std::vector<float>& r) {
    return std::max(testhost::peak(l), testhost::peak(r));
}

bool allZero(const std::vector<float>& x) {
    for (const float v : x) {
        if (v != 0.0f) {
            return false;
        }
    }
    return true;
}

// Input below the silence threshold that the engine still passes on (a sleeping engine
// writes exact zeros instead), so each block shows whether the engine ran.
constexpr float quietLevel = 2e-7f;

TEST(AudioFrame, SleepsOnTheFiftiethSilentBlockAndWakesOnTheFirstLoudSample) {
    Effect fx(moduleEntry());
    std::vector<float> quiet(frames, quietLevel), oL(frames), oR(frames);
    for (int block = 1; block <= 50; ++block) {
        std::vector<float> l = quiet, r = quiet;
        fx.processStereo(l, r, oL, oR);
        ASSERT_FALSE(allZero(oL)) << "block " << block << " must still run the engine";
        ASSERT_LT(blockPeak(oL, oR), 1e-6f);
    }
    for (int block = 51; block <= 60; ++block) {
        std::vector<float> l = quiet, r = quiet;
        oL.assign(frames, untouched);
        oR.assign(frames, untouched);
        fx.processStereo(l, r, oL, oR);
        ASSERT_TRUE(allZero(oL) && allZero(oR)) << "block " << block << " must be asleep";
    }
    std::vector<float> l = quiet, r = quiet;
    l[200] = 1e-6f;   // one sample at the threshold wakes the engine for the whole block
    fx.processStereo(l, r, oL, oR);
    EXPECT_FALSE(allZero(oL));
    EXPECT_NE(oL[10], 0.0f);
}

TEST(AudioFrame, RingingTailKeepsTheEngineAwake) {
    Effect fx(moduleEntry());
    fx.dispatch(vst2::effSetProgram, 0, 27);   // deep reflections and diffusion: a long tail
    std::vector<float> burst = tone(300.0, 0.9), oL(frames), oR(frames);
    std::vector<float> l = burst, r = burst;
    fx.processStereo(l, r, oL, oR);

    int lastLoudBlock = 0;
    int firstAsleep = 0;
    for (int block = 1; block <= 4000 && firstAsleep == 0; ++block) {
        std::vector<float> ql(frames, quietLevel), qr(frames, quietLevel);
        fx.processStereo(ql, qr, oL, oR);
        if (allZero(oL) && allZero(oR)) {
            firstAsleep = block;
        } else if (blockPeak(oL, oR) >= 1e-6f) {
            lastLoudBlock = block;
        }
    }
    ASSERT_GT(lastLoudBlock, 1) << "the tail rings on after the input has gone quiet";
    ASSERT_GT(firstAsleep, 0) << "the tail never died away";
    EXPECT_EQ(firstAsleep, lastLoudBlock + 51);
}

}  // namespace
