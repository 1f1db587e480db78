/*
 * Runs sines through designed sections and compares their level in dB with theory, or compares the
 * coefficients of two designs directly. Gain checks go through measuredGain, which takes its
 * section by value, so the caller's filter state is never advanced.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/blocks/biquad.h"
#include "dsp/blocks/setup_math.h"
#include "support/signal.h"

namespace {

using Design = void (*)(Biquad&, float, float, float);

// Steady-state gain of a section for a sine, measured after the transient.
double measuredGain(Biquad section, double hz, double rate) {
    // Half a second of signal: at 48000 Hz that is 24000 frames, and the levels are taken from
    // frame 12000 on.
    const int frames = static_cast<int>(rate * 0.5);
    const std::vector<float> in = testsig::sine(hz, rate, frames);
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        out[i] = section.process(in[i]);
    }
    return testsig::rms(out, frames / 2) / testsig::rms(in, frames / 2);
}

TEST(Biquad, FreshSectionPassesInput) {
    Biquad s;
    for (float x : {0.25f, -1.0f, 3.0f}) {
        // Exact equality: an undesigned section must be a plain pass-through, with no rounding and
        // no clamp at 3.0.
        EXPECT_EQ(s.process(x), x);
    }
}

TEST(Biquad, DesignsHaveTheirShapes) {
    struct Case {
        const char* name;
        Design design;
        double hz, rate, wantDb;
    };
    const Case cases[] = {
        {"low-pass at cutoff", designLowPass, 1000, 48000, -3.0103},
        {"low-pass an octave below", designLowPass, 500, 48000, -0.2633},
        {"low-pass two decades above", designLowPass, 100000, 480000, -70.0},
        {"high-pass at cutoff", designHighPass, 1000, 44100, -3.0103},
        {"all-pass below", designAllPass, 200, 44100, 0.0},
        {"all-pass at centre", designAllPass, 1000, 96000, 0.0},
        {"all-pass above", designAllPass, 8000, 192000, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Biquad s;
        // Every case designs at 1000 Hz; c.hz is just the test tone. One octave below, a
        // Butterworth low-pass gives 1 / (1 + 0.5^4) in power, which is -0.2633 dB.
        c.design(s, 1000.0f, butterworthQ, static_cast<float>(c.rate));
        const double db = testsig::toDb(measuredGain(s, c.hz, c.rate));
        // A very low wantDb is an upper bound, not a target: two decades at 40 dB each reach about
        // -80 dB, which passes the -70 limit.
        if (c.wantDb <= -60.0) {
            EXPECT_LT(db, c.wantDb);
        } else {
            EXPECT_NEAR(db, c.wantDb, 0.02);
        }
    }
}

TEST(Biquad, DesignGuardsFrequencyAndRate) {
    struct Case {
        const char* name;
        float hz, rate, equivalentHz, equivalentRate;
    };
    const Case cases[] = {
        {"above 0.46 of the rate", 20000.0f, 16000.0f, 7360.0f, 16000.0f},
        {"below 10 Hz", 2.0f, 48000.0f, 10.0f, 48000.0f},
        {"rate of 8000", 1000.0f, 8000.0f, 1000.0f, 44100.0f},
        {"NaN rate", 1000.0f, NAN, 1000.0f, 44100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Biquad got, want;
        designLowPass(got, c.hz, butterworthQ, c.rate);
        designLowPass(want, c.equivalentHz, butterworthQ, c.equivalentRate);
        // A guarded input must run the same arithmetic as its equivalent, so the match is exact:
        // 20000 Hz at 16000 becomes 0.46 * 16000 = 7360 Hz.
        EXPECT_EQ(got.b0.load(), want.b0.load());
        EXPECT_EQ(got.a1.load(), want.a1.load());
        EXPECT_EQ(got.a2.load(), want.a2.load());
    }
}

TEST(Biquad, BandPassPeaksAtZeroDb) {
    Biquad s;
    designBandPass(s, 2000.0f, 48000.0f);
    EXPECT_NEAR(testsig::toDb(measuredGain(s, 2000, 48000)), 0.0, 0.02);
    // Both tones lie two octaves from the centre, one on each side, so a low-pass or high-pass
    // shape would fail one of them.
    EXPECT_LT(testsig::toDb(measuredGain(s, 500, 48000)), -12.0);
    EXPECT_LT(testsig::toDb(measuredGain(s, 8000, 48000)), -12.0);
}

}  // namespace
