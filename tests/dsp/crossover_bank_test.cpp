#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "dsp/reference/reference_crossover.h"
#include "support/signal.h"

namespace {

// The reference crossover with controls of its own, as the tests drive it (the shipped bank
// gives the same bands bit for bit; see vector_paths_test).
struct Bank : ReferenceCrossover {
    CrossoverControls controls;
    void setSampleRate(float rate) { ReferenceCrossover::setSampleRate(controls, rate); }
    void setFrequencies(float lowHz, float highHz) { controls.setFrequencies(lowHz, highHz); }
    BandSplit split(float inL, float inR) { return ReferenceCrossover::split(controls, inL, inR); }
};

TEST(CrossoverBank, ClampsAndSeparatesFrequencies) {
    struct Case {
        float low, high, wantLow, wantHigh;
    };
    const Case cases[] = {
        {30, 20000, 40, 18000},      // both ends clamp
        {4000, 500, 4000, 4050},     // high stays 50 Hz above low
        {1000, 1020, 1000, 1050},
        {5000, 6000, 4000, 6000},    // low stops at 4000
        {NAN, 3000, 40, 3000},       // NaN low reads as 40
        {260, NAN, 260, 18000},      // NaN high reads as the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " / " << c.high);
        Bank bank;
        bank.setSampleRate(48000.0f);
        bank.setFrequencies(c.low, c.high);
        EXPECT_FLOAT_EQ(bank.controls.lowCrossoverHz, c.wantLow);
        EXPECT_FLOAT_EQ(bank.controls.highCrossoverHz, c.wantHigh);
    }
}

TEST(CrossoverBank, LowRateKeepsStoredFrequencyButDesignsBelowNyquist) {
    Bank bank;
    bank.setSampleRate(16000.0f);
    bank.setFrequencies(260.0f, 18000.0f);
    bank.split(0.0f, 0.0f);   // the sections are designed before the sample runs
    EXPECT_FLOAT_EQ(bank.controls.highCrossoverHz, 18000.0f);
    Biquad want;
    designLowPass(want, 7360.0f, butterworthQ, 16000.0f);
    EXPECT_EQ(bank.highSplitLeft.lowPass1.b0.load(), want.b0.load());
    EXPECT_EQ(bank.highSplitLeft.lowPass1.a1.load(), want.a1.load());

    for (float rate : {8000.0f, 0.0f, NAN}) {
        bank.setSampleRate(rate);
        EXPECT_FLOAT_EQ(bank.sampleRate, 44100.0f) << rate;
    }
}

TEST(CrossoverBank, DirectCurrentStaysInTheLowBand) {
    Bank bank;
    bank.setSampleRate(48000.0f);
    bank.setFrequencies(260.0f, 4000.0f);
    BandSplit s{};
    for (int i = 0; i < 48000; ++i) {
        s = bank.split(0.5f, -0.25f);
    }
    EXPECT_NEAR(s.lowL, 0.5f, 1e-4f);
    EXPECT_NEAR(s.lowR, -0.25f, 1e-4f);
    for (float v : {s.midL, s.midR, s.highL, s.highR}) {
        EXPECT_NEAR(v, 0.0f, 1e-4f);
    }
}

// |A (A LP + HP)|: LP and HP are the fourth-order outputs at the low crossover, A one
// second-order all-pass at the high crossover. Evaluated in double from analog prototypes
// through the bilinear transform with the same prewarping the designs use.
double expectedSumDb(double hz, double lowHz, double highHz, double rate) {
    using C = std::complex<double>;
    const auto section = [&](double fc, double q, int shape) {
        const double w0 = 2.0 * std::numbers::pi * fc / rate;
        const double alpha = std::sin(w0) / (2.0 * q);
        const double c = std::cos(w0);
        const C z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
        const C z2 = z1 * z1;
        C num;
        if (shape == 0) {
            num = (1.0 - c) * 0.5 * (1.0 + 2.0 * z1 + z2);
        } else if (shape == 1) {
            num = (1.0 + c) * 0.5 * (1.0 - 2.0 * z1 + z2);
        } else {
            num = (1.0 - alpha) - 2.0 * c * z1 + (1.0 + alpha) * z2;
        }
        return num / ((1.0 + alpha) - 2.0 * c * z1 + (1.0 - alpha) * z2);
    };
    const double q = 1.0 / std::sqrt(2.0);
    const C lp = std::pow(section(lowHz, q, 0), 2);
    const C hp = std::pow(section(lowHz, q, 1), 2);
    const C a = section(highHz, 0.7071, 2);
    return 20.0 * std::log10(std::abs(a * (a * lp + hp)));
}

TEST(CrossoverBank, BandsSumToTheAllPassFormula) {
    const double rates[] = {44100, 48000, 96000, 192000};
    const double tones[] = {60, 200, 260, 400, 1000, 4000, 9000};
    for (double rate : rates) {
        Bank bank;
        bank.setSampleRate(static_cast<float>(rate));
        bank.setFrequencies(260.0f, 4000.0f);
        for (double hz : tones) {
            SCOPED_TRACE(testing::Message() << rate << " Hz rate, tone " << hz);
            bank.clear();
            const int frames = static_cast<int>(rate * 0.4);
            const std::vector<float> in = testsig::sine(hz, rate, frames, 0.5);
            std::vector<float> sumL(in.size()), sumR(in.size());
            for (size_t i = 0; i < in.size(); ++i) {
                const BandSplit s = bank.split(in[i], -in[i]);
                sumL[i] = s.lowL + s.midL + s.highL;
                sumR[i] = s.lowR + s.midR + s.highR;
            }
            const double gotDb = testsig::toDb(testsig::rms(sumL, frames / 2) / testsig::rms(in, frames / 2));
            EXPECT_NEAR(gotDb, expectedSumDb(hz, 260, 4000, rate), 0.02);
            EXPECT_NEAR(testsig::rms(sumR, frames / 2), testsig::rms(sumL, frames / 2), 1e-4);
        }
    }
}

// A change of crossover keeps the filter states: a sine running through the bank shows no
// jump beyond its normal sample-to-sample step.
TEST(CrossoverBank, FrequencyChangeKeepsRunningWithoutAJump) {
    Bank bank;
    bank.setSampleRate(48000.0f);
    bank.setFrequencies(260.0f, 4000.0f);
    const std::vector<float> in = testsig::sine(300, 48000, 9600, 0.8);
    float largestStep = 0.0f, previous = 0.0f, stepAtChange = 0.0f;
    for (size_t i = 0; i < in.size(); ++i) {
        if (i == 4800) {
            bank.setFrequencies(400.0f, 3000.0f);
        }
        const BandSplit s = bank.split(in[i], in[i]);
        const float sum = s.lowL + s.midL + s.highL;
        const float step = std::fabs(sum - previous);
        if (i > 2400) {
            largestStep = i < 4800 ? std::max(largestStep, step) : largestStep;
            if (i >= 4800 && i < 4810) {
                stepAtChange = std::max(stepAtChange, step);
            }
        }
        previous = sum;
    }
    EXPECT_LT(stepAtChange, 1.5f * largestStep);
}

}  // namespace

namespace {

bool sameDesign(const Biquad& a, const Biquad& b) {
    return a.b0.load() == b.b0.load() && a.b1.load() == b.b1.load() && a.b2.load() == b.b2.load() &&
           a.a1.load() == b.a1.load() && a.a2.load() == b.a2.load();
}

bool sameDesign(const LinkwitzRiley& a, const LinkwitzRiley& b) {
    return sameDesign(a.lowPass1, b.lowPass1) && sameDesign(a.lowPass2, b.lowPass2) &&
           sameDesign(a.highPass1, b.highPass1) && sameDesign(a.highPass2, b.highPass2);
}

bool sameDesign(const Bank& a, const Bank& b) {
    bool same = sameDesign(a.lowSplitLeft, b.lowSplitLeft) && sameDesign(a.lowSplitRight, b.lowSplitRight) &&
                sameDesign(a.highSplitLeft, b.highSplitLeft) && sameDesign(a.highSplitRight, b.highSplitRight);
    for (int i = 0; i < 4; ++i) {
        same = same && sameDesign(a.lowAllPass[i], b.lowAllPass[i]);
    }
    return same;
}

// A jump of the crossovers on a running bank glides there in steps instead of jumping, and
// arrives at exactly the design of a bank set up at the new crossovers.
TEST(CrossoverBank, JumpGlidesToExactlyTheDesignOfTheStoredCrossovers) {
    struct Case {
        float fromLow, fromHigh, toLow, toHigh;
    };
    const Case cases[] = {
        {4000, 4050, 40, 500}, {40, 500, 4000, 18000}, {260, 4000, 260, 9000}, {1000, 18000, 40, 18000}};
    for (const float rate : {44100.0f, 96000.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << rate << " Hz: " << c.fromLow << "/" << c.fromHigh << " to "
                                            << c.toLow << "/" << c.toHigh);
            Bank settled;
            settled.setSampleRate(rate);
            settled.setFrequencies(c.toLow, c.toHigh);
            settled.split(0.0f, 0.0f);

            Bank bank;
            bank.setSampleRate(rate);
            bank.setFrequencies(c.fromLow, c.fromHigh);
            testsig::Noise noise;
            for (int i = 0; i < 1000; ++i) {
                bank.split(noise.next(), noise.next());
            }
            bank.setFrequencies(c.toLow, c.toHigh);
            for (int i = 0; i < 100; ++i) {
                bank.split(noise.next(), noise.next());
            }
            EXPECT_FALSE(sameDesign(bank, settled)) << "no glide";
            // 64 octaves a second: 40 to 4000 Hz takes a tenth of a second.
            for (int i = 0; i < static_cast<int>(0.11f * rate); ++i) {
                bank.split(noise.next(), noise.next());
            }
            EXPECT_TRUE(sameDesign(bank, settled));
        }
    }
}

}  // namespace
