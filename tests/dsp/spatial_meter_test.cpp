/*
 * Drives a meter sample by sample with synthetic stereo signals and compares its published
 * readings with values worked out by hand. A test sets the meter up at the shared rate, feeds
 * input and output pairs through processSample, and may then apply a silent block, an editor frame
 * or a silence reset before it reads the correlation, peaks, band levels or start counter. A fresh
 * meter per case keeps filter states, counters and smoothing from leaking between cases.
 */
#include "dsp/engine/spatial_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "support/meter_tones.h"

using metertest::effectiveCentreHz;
using metertest::rate;
using metertest::tone;

// The published correlation starts at 1 and moves a quarter of the way to a window's own value
// each time a window completes.
TEST(SpatialMeter, CorrelationFollowsEachCompletedWindow) {
    using Pattern = std::function<std::pair<float, float>(int)>;
    struct Case {
        const char* name;
        Pattern output;
        float correlation;   // of one window
        float tolerance;
    };
    // Eight periods a window, so a sine and a cosine are orthogonal over it.
    const auto sine = [](int n) { return 0.5f * std::sin(static_cast<float>(n) * 0.19634954f); };
    const auto cosine = [](int n) { return 0.5f * std::cos(static_cast<float>(n) * 0.19634954f); };
    const Case cases[] = {
        {"identical", [&](int n) { return std::pair{sine(n), sine(n)}; }, 1.0f, 1e-6f},
        {"anti-phase", [&](int n) { return std::pair{sine(n), -sine(n)}; }, -1.0f, 1e-6f},
        {"silent", [](int) { return std::pair{0.0f, 0.0f}; }, 0.0f, 0.0f},
        {"quadrature", [&](int n) { return std::pair{sine(n), cosine(n)}; }, 0.0f, 1e-5f},
        {"overflowing", [](int) { return std::pair{1e30f, 1e30f}; }, 1.0f, 0.0f},   // inf / inf
    };
    // The overflowing case has no tolerance at first: the squares reach infinity, and the reading
    // must stay at 1 instead of turning into NaN, which EXPECT_NEAR would reject.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpatialMeter meter;
        meter.setup(rate);
        int n = 0;
        // The sample index n lives outside the lambda, so the waveform's phase runs on across the
        // separate feed calls.
        const auto feed = [&](int samples) {
            for (int i = 0; i < samples; ++i, ++n) {
                const auto [l, r] = c.output(n);
                meter.processSample(l, r, l, r);
            }
        };
        feed(correlationWindowSamples - 1);
        EXPECT_EQ(meter.correlation, 1.0f);   // no window has completed yet
        feed(1);
        // Anti-phase, for example, gives 1 + (-1 - 1) x 0.25 = 0.5 after one window, and silence
        // gives 0.75.
        EXPECT_NEAR(meter.correlation, 1.0f + (c.correlation - 1.0f) * 0.25f, c.tolerance);
        // Sixty more windows shrink the remaining distance by 0.75 each, to about 2e-8 of its
        // start, far inside the extra 1e-5 allowed.
        feed(60 * correlationWindowSamples);
        EXPECT_NEAR(meter.correlation, c.correlation, c.tolerance + 1e-5f);
    }
}

// The bands are analysed in groups of eight, one group per sample, so the range of lit bands shows
// which groups have had their turn: 8 to 15 first, and 0 to 7 only on the fourth sample.
TEST(SpatialMeter, GroupsTakeTurnsStartingWithGroupOneAfterReset) {
    struct Case {
        int samples;
        float step;
        int firstLit, lastLit;   // bands with a level; all others stay at 0
    };
    const Case cases[] = {
        {1, 1.0f, 8, 15},
        {2, 1.0f, 8, 23},
        {3, 1.0f, 8, 31},
        {4, 1.0f, 0, 31},
        {4, 0.0f, 1, 0},   // silence after the reset: the filter states were cleared too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples");
        SpatialMeter meter;
        meter.setup(rate);
        // Seven is not a multiple of the four groups, so a reset that left the turn counter alone
        // would start with the wrong group.
        for (int i = 0; i < 7; ++i) {
            meter.processSample(1.0f, 1.0f, 1.0f,
                                1.0f);   // leave levels, states and counter behind
        }
        meter.resetForSilence();
        for (int i = 0; i < c.samples; ++i) {
            // A step: every section answers on its first sample.
            meter.processSample(c.step, -c.step, c.step, -c.step);
        }
        for (int b = 0; b < meterBandCount; ++b) {
            SCOPED_TRACE(testing::Message() << "band " << b);
            // The silent case has firstLit 1 above lastLit 0, an empty range, so no band may be
            // lit.
            const bool lit = b >= c.firstLit && b <= c.lastLit;
            EXPECT_EQ(meter.inputLevel[b] > 0.0f, lit);
            EXPECT_EQ(meter.outputLevel[b] > 0.0f, lit);
        }
    }
}

// A silent block scales the peaks by 0.9 and snaps results under 2e-4 to zero; an editor frame
// scales them by 0.92.
TEST(SpatialMeter, PeaksDecayPerSilentBlockAndPerFrame) {
    struct Case {
        bool silentBlock;   // else one editor frame
        float peak, want;
    };
    const Case cases[] = {
        {true, 0.5f, 0.45f},
        {true, 0.00025f, 0.000225f},
        {true, 0.000222f, 0.0f},   // 0.0001998 is below 2e-4
        {true, 0.0002f, 0.0f},
        {false, 0.5f, 0.46f},
        {false, 0.0002f, 0.000184f},   // a frame has no floor
    };
    for (const Case& c : cases) {
        for (const bool left : {true, false}) {
            SCOPED_TRACE(testing::Message() << (c.silentBlock ? "silent block " : "frame ")
                                            << c.peak << (left ? " left" : " right"));
            SpatialMeter meter;
            meter.setup(rate);
            const float other = 0.5f;
            // The input stays at zero, so the peaks can only come from the output pair, and a
            // single sample must set them in full.
            meter.processSample(0.0f, 0.0f, left ? c.peak : other, left ? other : c.peak);
            if (c.silentBlock) {
                meter.decaySilentBlock();
            } else {
                meter.animate();
            }
            EXPECT_FLOAT_EQ(left ? meter.peakLeft : meter.peakRight, c.want);
            // The other channel starts at 0.5 and must decay on its own: 0.5 x 0.9 = 0.45 or 0.5 x
            // 0.92 = 0.46.
            EXPECT_FLOAT_EQ(left ? meter.peakRight : meter.peakLeft, c.silentBlock ? 0.45f : 0.46f);
        }
    }
}

TEST(SpatialMeter, CountsEveryFreshStartForTheEditor) {
    SpatialMeter meter;
    EXPECT_EQ(meter.freshStarts.load(), 0u);
    meter.setup(rate);
    EXPECT_EQ(meter.freshStarts.load(), 1u);
    meter.processSample(0.5f, 0.5f, 0.5f, 0.5f);
    meter.animate();
    meter.decaySilentBlock();
    EXPECT_EQ(meter.freshStarts.load(), 1u) << "only set-up and silence start afresh";
    meter.resetForSilence();
    EXPECT_EQ(meter.freshStarts.load(), 2u);
    EXPECT_EQ(meter.peakLeft.load(), 0.0f);
}

TEST(SpatialMeter, AnalysisBandsAnswerAtTheirEffectiveCentre) {
    constexpr float amplitude = 0.5f;
    for (const int band : {4, 12, 20, 27}) {
        for (const bool onOutput : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "band " << band << (onOutput ? " output" : " input"));
            SpatialMeter meter;
            meter.setup(rate);
            const float hz = effectiveCentreHz(meter, band);
            const auto& measured = onOutput ? meter.outputLevel : meter.inputLevel;
            const auto& other = onOutput ? meter.inputLevel : meter.outputLevel;
            // A level ripples with the sine, so a single reading could fall short of the
            // amplitude; the maximum over the closing stretch is compared instead, after the
            // filters have had 24000 samples to settle.
            float held[meterBandCount] = {};
            for (int n = 0; n < 28800; ++n) {
                const float s = tone(hz, n, amplitude);
                if (onOutput) {
                    meter.processSample(0.0f, 0.0f, s, s);
                } else {
                    meter.processSample(s, s, 0.0f, 0.0f);
                }
                if (n >= 24000) {   // the highest reading over the last 0.1 s
                    for (int b = 0; b < meterBandCount; ++b) {
                        held[b] = std::max(held[b], measured[b].load());
                    }
                }
            }
            EXPECT_NEAR(held[band], amplitude, 0.02f * amplitude);
            // Seven bands make two octaves; neighbours beyond either end are skipped, as for band
            // 4, where only band 11 exists.
            for (const int twoOctaves : {band - 7, band + 7}) {
                if (twoOctaves >= 0 && twoOctaves < meterBandCount) {
                    EXPECT_LT(held[twoOctaves], 0.2f * amplitude) << "band " << twoOctaves;
                }
            }
            // The side fed with zeros must read exactly 0, which shows that input and output
            // analysis share no filter state.
            for (int b = 0; b < meterBandCount; ++b) {
                EXPECT_EQ(other[b], 0.0f);
            }
        }
    }
}
