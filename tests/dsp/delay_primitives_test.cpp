/*
 * Tests the delay-line read, the oscillator and the effects built on such parts, each against a
 * result that can be worked out by hand: a ramp, an impulse, a full cycle, a pitch ratio or a
 * single harmonic. Objects are local to their test and get setup() before the first sample. Limits
 * are checked by reading the fields that setup() leaves behind.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "dsp/blocks/detune_voices.h"
#include "dsp/blocks/harmonic_exciter.h"
#include "dsp/blocks/modulated_allpass.h"
#include "dsp/blocks/quadrature_lfo.h"
#include "dsp/blocks/read_cubic.h"
#include "support/signal.h"

namespace {

TEST(ReadCubic, LimitsAndWholeSampleReads) {
    std::array<float, 1024> line{};
    for (int i = 0; i < 1024; ++i) {
        line[static_cast<size_t>(i)] = static_cast<float>(i);   // slot i holds i
    }
    // With slot i holding i, a read gives 600 minus the delay in use, so the result shows directly
    // which delay was applied: 593 means 7.
    const int w = 600;
    struct Case {
        float delay, want;
    };
    const Case cases[] = {
        {0.5f, 598.0f},               // reads as 2
        {-3.0f, 598.0f},
        {NAN, 598.0f},
        {5000.0f, 600.0f - 1020.0f + 1024.0f},   // reads as 1020, wrapping
        {7.0f, 593.0f},               // whole delays are exact
        {2.5f, 597.5f},               // a straight line stays straight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        EXPECT_FLOAT_EQ(readCubic(line.data(), 1023, w, c.delay), c.want);
    }
}

TEST(QuadratureLfo, RunsAtItsRateFromItsPhase) {
    QuadratureLfo lfo;
    // 1 Hz at 1000 samples a second makes one cycle exactly 1000 steps, starting at a phase of 0.5
    // radians.
    lfo.setup(1.0f, 1000.0f, 0.5f);
    lfo.restart();
    EXPECT_FLOAT_EQ(lfo.s, std::sin(0.5f));
    float value = 0.0f;
    for (int i = 0; i < 1000; ++i) {
        value = lfo.step();
    }
    // One step is about 0.0063 radians, so the tolerance accepts an offset of a single step but
    // not a wrong rate.
    EXPECT_NEAR(value, std::sin(0.5f), 0.01f);   // one full cycle later
}

TEST(ModulatedAllpass, WithoutGainOrModulationIsAPureDelay) {
    ModulatedAllpass line;
    line.setup(32000.0f, 2.0f, 0.0f, 0.3f, 0.0f, 0.0f);   // 2 ms at 32 kHz: 64 samples
    ASSERT_EQ(line.baseDelay, 64.0f);
    const int d = 64;
    for (int i = 0; i < 200; ++i) {
        // An impulse shows the whole response: with gain 0 nothing is fed forward or back, so a
        // single 1 must appear at sample 64 and nothing before or after it.
        const float y = line.process(i == 0 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(y, i == d ? 1.0f : 0.0f) << i;
    }
}

TEST(ModulatedAllpass, SetupLimits) {
    ModulatedAllpass line;
    // 0.06 ms is about 2.6 samples and is raised to 4. The depth limit follows the base delay: 1.8
    // here, but 24 in the second setup with its base of 992. The gain limit is the same for both
    // signs.
    line.setup(44100.0f, 0.06f, 10.0f, 0.3f, 0.9f, 0.0f);
    EXPECT_FLOAT_EQ(line.baseDelay, 4.0f);
    EXPECT_FLOAT_EQ(line.modDepth, 1.8f);
    EXPECT_FLOAT_EQ(line.gain, 0.68f);
    line.setup(44100.0f, 50.0f, 100.0f, 0.3f, -2.0f, 0.0f);
    EXPECT_FLOAT_EQ(line.baseDelay, 992.0f);
    EXPECT_FLOAT_EQ(line.modDepth, 24.0f);
    EXPECT_FLOAT_EQ(line.gain, -0.68f);
}

TEST(ModulatedAllpass, ClearRestartsTheSameSequence) {
    ModulatedAllpass line;
    line.setup(48000.0f, 2.0f, 3.0f, 5.0f, 0.5f, 1.0f);
    testsig::Noise noise;
    std::vector<float> input(2000), first(2000);
    for (size_t i = 0; i < input.size(); ++i) {
        input[i] = noise.next();
        first[i] = line.process(input[i]);
    }
    // Everything that affects the output has to restart here, the modulation phase as well as the
    // stored samples; anything left over would make the second pass differ from the first.
    line.clear();
    for (size_t i = 0; i < input.size(); ++i) {
        ASSERT_EQ(line.process(input[i]), first[i]) << i;
    }
}

TEST(DetuneVoices, SetupLimitsAndStartPhases) {
    DetuneVoices v;
    v.setup(44100.0f, 5.0f, 3.7f, 5.9f, 200.0f);
    EXPECT_FLOAT_EQ(v.window, 4746.24f);
    EXPECT_FLOAT_EQ(v.phaseUp, 0.0f);
    EXPECT_FLOAT_EQ(v.phaseDown, 0.25f);
    // The second setup goes to the other extremes: 0.01 and 100 come out as delays of 4 and 1400,
    // and the window shrinks to 64.
    v.setup(44100.0f, 5.0f, 0.01f, 100.0f, 0.1f);
    EXPECT_FLOAT_EQ(v.window, 64.0f);
    EXPECT_FLOAT_EQ(v.delayUp, 4.0f);
    EXPECT_FLOAT_EQ(v.delayDown, 1400.0f);
}

// Counts upward zero crossings over the second half of a signal: its frequency in Hz.
double measuredHz(const std::vector<float>& x, double rate) {
    int crossings = 0, first = -1, last = -1;
    for (size_t i = x.size() / 2; i + 1 < x.size(); ++i) {
        // Using <= on one side and > on the other counts a crossing once even when a sample is
        // exactly zero.
        if (x[i] <= 0.0f && x[i + 1] > 0.0f) {
            last = static_cast<int>(i);
            first = first < 0 ? last : first;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods: 11 crossings over 480 samples at 48000 Hz give 10 * 48000
    // / 480 = 1000 Hz. The signal must cross at least twice in the measured half.
    return (crossings - 1) * rate / (last - first);
}

TEST(DetuneVoices, RaiseAndLowerThePitchByTheirCents) {
    const double rate = 48000, cents = 6.8;
    DetuneVoices v;
    v.setup(static_cast<float>(rate), static_cast<float>(cents), 4.3f, 6.7f, 23.0f);
    const std::vector<float> in = testsig::sine(1000, rate, 4 * 48000);
    std::vector<float> up(in.size()), down(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const DetuneVoices::Pair p = v.process(in[i]);
        up[i] = p.up;
        down[i] = p.down;
    }
    // 6.8 cents move 1000 Hz to about 1003.94 Hz, or down to 996.08, so a tolerance of 0.3 Hz
    // still tells a shifted voice from an unshifted one. The long input keeps the error from
    // whole-sample crossing positions far below that.
    EXPECT_NEAR(measuredHz(up, rate), 1000.0 * std::pow(2.0, cents / 1200.0), 0.3);
    EXPECT_NEAR(measuredHz(down, rate), 1000.0 * std::pow(2.0, -cents / 1200.0), 0.3);
    EXPECT_GT(testsig::rms(up, 48000), 0.4f);   // the crossfade keeps the level up
}

TEST(HarmonicExciter, SilenceStaysSilentAndLowTonesPassUntouched) {
    HarmonicExciter ex;
    ex.setup(48000.0f);
    for (int i = 0; i < 1000; ++i) {
        // Repeated zeros make the antiderivative quotient 0 / 0, so this also proves that the case
        // for equal inputs is taken; a NaN would fail the comparison.
        ASSERT_EQ(ex.process(0.0f, 2.0f), 0.0f);
    }
    // A tone far below the 3.5 kHz high-pass adds almost nothing.
    const std::vector<float> low = testsig::sine(100, 48000, 24000, 0.5);
    std::vector<float> out(low.size());
    for (size_t i = 0; i < low.size(); ++i) {
        out[i] = ex.process(low[i], 2.0f);
    }
    // The input's own rms is about 0.354, so process() must return only what it adds, not the
    // input mixed with it.
    EXPECT_LT(testsig::rms(out, 12000), 0.005f);
}

TEST(HarmonicExciter, AddsHarmonicsToHighTones) {
    HarmonicExciter ex;
    ex.setup(48000.0f);
    const std::vector<float> in = testsig::sine(6000, 48000, 24000, 0.5);
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        out[i] = ex.process(in[i], 2.0f);
    }
    // The biased curve makes even harmonics: energy at 12 kHz, none of it DC.
    double re = 0.0, im = 0.0, mean = 0.0;
    // The 12000 samples left hold exactly 3000 cycles of 12 kHz and 1500 of the 6 kHz tone, so the
    // fundamental cancels out of the sums.
    for (size_t i = 12000; i < out.size(); ++i) {
        const double phase = 2.0 * 3.141592653589793 * 12000.0 * static_cast<double>(i) / 48000.0;
        const double y = out[i];
        re += y * std::cos(phase);
        im += y * std::sin(phase);
        mean += y;
    }
    const double n = static_cast<double>(out.size() - 12000);
    // Twice the correlation over n is the amplitude of the harmonic, and hypot makes it
    // independent of phase.
    EXPECT_GT(2.0 * std::hypot(re, im) / n, 0.01);
    EXPECT_LT(std::fabs(mean / n), 1e-3);
}

TEST(HarmonicExciter, ConstantDriveTakesTheCurveItself) {
    // With u equal to the last input the antiderivative quotient is undefined; the curve
    // at the midpoint is used, so a constant input gives f(u) through the DC blocker.
    EXPECT_FLOAT_EQ(exciterCurve(0.0f), 0.0f);
    // 0.345214039 equals tanh(0.36), which agrees with the curve being zero at u = 0.
    EXPECT_NEAR(exciterCurve(1.0f), std::tanh(1.36f) - 0.345214039f, 1e-6f);
    const float u = 0.7f, v = 0.7001f;
    // The quotient must agree with the midpoint value, or the output would step when the exciter
    // changes between the two. Dividing a tiny float difference by 0.0001 magnifies rounding,
    // hence the wide tolerance.
    EXPECT_NEAR((exciterCurveIntegral(v) - exciterCurveIntegral(u)) / (v - u),
                exciterCurve(0.5f * (u + v)), 2e-3f);
}

}  // namespace
