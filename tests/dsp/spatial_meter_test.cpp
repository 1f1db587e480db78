#include "dsp/engine/spatial_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

constexpr float rate = 48000.0f;

float tone(float hz, int n, float amplitude) {
    const double phase = 6.283185307179586 * static_cast<double>(hz) * static_cast<double>(n) /
                         static_cast<double>(rate);
    return amplitude * static_cast<float>(std::sin(phase));
}

float homeRowOf(int particle) {
    return static_cast<float>(particle % fieldRowCount) / 39.0f * 0.9f + 0.05f;
}

// Each band's sections advance on every fourth sample while designed for the full rate,
// so a band answers to a quarter of its design frequency.
float effectiveCentreHz(const SpatialMeter& meter, int band) {
    return meter.bandFrequencyHz[band] / 4.0f;
}

}  // namespace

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpatialMeter meter;
        meter.setup(rate);
        int n = 0;
        const auto feed = [&](int samples) {
            for (int i = 0; i < samples; ++i, ++n) {
                const auto [l, r] = c.output(n);
                meter.processSample(l, r, l, r);
            }
        };
        feed(correlationWindowSamples - 1);
        EXPECT_EQ(meter.correlation, 1.0f);   // no window has completed yet
        feed(1);
        EXPECT_NEAR(meter.correlation, 1.0f + (c.correlation - 1.0f) * 0.25f, c.tolerance);
        feed(60 * correlationWindowSamples);
        EXPECT_NEAR(meter.correlation, c.correlation, c.tolerance + 1e-5f);
    }
}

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
            const bool lit = b >= c.firstLit && b <= c.lastLit;
            EXPECT_EQ(meter.inputLevel[b] > 0.0f, lit);
            EXPECT_EQ(meter.outputLevel[b] > 0.0f, lit);
        }
    }
}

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
            meter.processSample(0.0f, 0.0f, left ? c.peak : other, left ? other : c.peak);
            if (c.silentBlock) {
                meter.decaySilentBlock();
            } else {
                meter.animate();
            }
            EXPECT_FLOAT_EQ(left ? meter.peakLeft : meter.peakRight, c.want);
            EXPECT_FLOAT_EQ(left ? meter.peakRight : meter.peakLeft, c.silentBlock ? 0.45f : 0.46f);
        }
    }
}

TEST(SpatialMeter, RandomDrawsSpanMinusOneToOne) {
    SpatialMeter meter;
    float lowest = 1.0f, highest = -1.0f;
    double sum = 0.0;
    constexpr int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        const float r = meter.randomDraw();
        ASSERT_GE(r, -1.0f);
        ASSERT_LT(r, 1.0f);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        sum += static_cast<double>(r);
    }
    EXPECT_LT(lowest, -0.999f);
    EXPECT_GT(highest, 0.999f);
    EXPECT_NEAR(sum / draws, 0.0, 0.01);
}

TEST(SpatialMeter, ReseededParticlesSitInRowsWithinTheirRanges) {
    SpatialMeter meter;
    meter.setup(rate);
    for (int i = 0; i < fieldParticleCount; ++i) {
        SCOPED_TRACE(testing::Message() << "particle " << i);
        const FieldParticle& p = meter.particles[i];
        EXPECT_NEAR(p.y, homeRowOf(i), 0.01501f);
        EXPECT_LE(std::fabs(p.x - 0.5f), p.y * 0.42f + 0.08f + 1e-6f);   // wider spread higher up
        EXPECT_GE(p.size, 2.0f);
        EXPECT_LE(p.size, 6.0f);
        EXPECT_GE(p.brightness, 0.35f);
        EXPECT_LE(p.brightness, 0.9f);
        EXPECT_EQ(p.followsOutput, i % 3 != 0 ? 1 : 0);
        EXPECT_LE(std::fabs(p.vx), 0.001f);
        EXPECT_LE(std::fabs(p.vy), 0.001f);
    }
    meter.animate();
    for (const FieldParticle& p : meter.particles) {
        EXPECT_GE(p.x, 0.05f);
        EXPECT_LE(p.x, 0.95f);
        EXPECT_GE(p.y, 0.03f);
        EXPECT_LE(p.y, 0.97f);
    }
}

TEST(SpatialMeter, EachReseedGivesANewArrangement) {
    SpatialMeter meter;
    meter.setup(rate);
    const auto first = meter.particles;
    meter.resetForSilence();
    int moved = 0;
    for (int i = 0; i < fieldParticleCount; ++i) {
        moved += meter.particles[i].x != first[i].x && meter.particles[i].y != first[i].y;
    }
    EXPECT_GT(moved, fieldParticleCount * 9 / 10);
}

TEST(SpatialMeter, ParticleReadsTheTwoBandsAroundIt) {
    struct Case {
        float y;
        bool followsOutput;
        bool loudOnOutput;
        int loudBand;
        float weight;   // share of the loud band in the level under the particle
    };
    const float top = 0.97f * 31.0f - 30.0f;   // y = 0.97 sits at band 30.07
    const float bottom = 0.03f * 31.0f;         // y = 0.03 at band 0.93
    const Case cases[] = {
        {0.97f, true, true, 31, top},
        {0.97f, true, true, 30, 1.0f - top},
        {0.97f, true, true, 29, 0.0f},
        {0.03f, true, true, 0, 1.0f - bottom},
        {0.03f, true, true, 1, bottom},
        {0.03f, true, true, 2, 0.0f},
        {0.97f, false, false, 31, top},
        {0.03f, false, false, 0, 1.0f - bottom},
        {0.97f, false, true, 31, 0.0f},   // each particle reads only the side it follows
        {0.97f, true, false, 31, 0.0f},
    };
    constexpr float loudLevel = 0.1f;   // stays below the energy ceiling
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "y " << c.y << " band " << c.loudBand
                     << (c.loudOnOutput ? " output" : " input")
                     << (c.followsOutput ? ", follows output" : ", follows input"));
        SpatialMeter quiet;
        quiet.setup(rate);
        FieldParticle& p = quiet.particles[0];
        p.x = 0.5f;
        p.y = c.y;
        p.vx = 0.0f;
        p.vy = 0.0f;
        p.followsOutput = c.followsOutput ? 1 : 0;
        SpatialMeter loud = quiet;   // same seed, so both draw the same numbers
        (c.loudOnOutput ? loud.outputLevel : loud.inputLevel)[c.loudBand] = loudLevel;
        quiet.animate();
        loud.animate();
        // From rest, vx is proportional to the energy; silence gives energy 0.15.
        const float level = loudLevel * 0.88f * c.weight;   // the levels decay before they are read
        const float energy = std::min(level * 6.0f, 1.0f) * 1.85f + 0.15f;
        const float ratio = energy / 0.15f;
        EXPECT_NEAR(loud.particles[0].vx / quiet.particles[0].vx, ratio, 1e-3f * ratio);
    }
}

TEST(SpatialMeter, SilentFieldSettlesTowardsItsRows) {
    SpatialMeter meter;
    meter.setup(rate);
    const auto meanOffset = [&] {
        double sum = 0.0;
        for (int i = 0; i < fieldParticleCount; ++i) {
            sum += static_cast<double>(std::fabs(meter.particles[i].y - homeRowOf(i)));
        }
        return sum / fieldParticleCount;
    };
    const auto start = meter.particles;
    const double offsetAfterReseed = meanOffset();
    for (int frame = 0; frame < 300; ++frame) {
        meter.animate();
    }
    EXPECT_LT(meanOffset(), 0.5 * offsetAfterReseed);
    for (int i = 0; i < fieldParticleCount; ++i) {
        const float startX = std::min(std::max(start[i].x.load(), 0.05f), 0.95f);
        EXPECT_NEAR(meter.particles[i].x, startX, 0.05f) << "particle " << i;   // only a drift
    }
}

TEST(SpatialMeter, LoudBandDrivesItsFollowersHarder) {
    constexpr int band = 24;
    constexpr int samplesPerFrame = 960;   // the editor's 20 ms tick at 48 kHz
    for (const bool toneOnOutput : {true, false}) {
        SCOPED_TRACE(toneOnOutput ? "tone on the output" : "tone on the input");
        SpatialMeter meter;
        meter.setup(rate);
        const float hz = effectiveCentreHz(meter, band);
        // Mean |vx| by (follows the tone's side, sits near the band).
        double sum[2][2] = {};
        int count[2][2] = {};
        int n = 0;
        for (int frame = 0; frame < 150; ++frame) {
            for (int i = 0; i < samplesPerFrame; ++i, ++n) {
                const float s = tone(hz, n, 0.5f);
                if (toneOnOutput) {
                    meter.processSample(0.0f, 0.0f, s, s);
                } else {
                    meter.processSample(s, s, 0.0f, 0.0f);
                }
            }
            meter.animate();
            if (frame < 30) {
                continue;   // let the velocities settle
            }
            for (int i = 0; i < fieldParticleCount; ++i) {
                const float homeBand = homeRowOf(i) * 31.0f;
                const bool near = std::fabs(homeBand - static_cast<float>(band)) < 1.0f;
                const bool far = homeBand < 8.0f;
                if (!near && !far) {
                    continue;
                }
                const FieldParticle& p = meter.particles[i];
                const bool followsTone = (p.followsOutput != 0) == toneOnOutput;
                sum[followsTone][near] += static_cast<double>(std::fabs(p.vx.load()));
                count[followsTone][near] += 1;
            }
        }
        const auto mean = [&](bool followsTone, bool near) {
            return sum[followsTone][near] / count[followsTone][near];
        };
        EXPECT_GT(mean(true, true), 3.0 * mean(true, false));   // loud band vs a quiet one
        EXPECT_GT(mean(true, true), 3.0 * mean(false, true));   // same rows, other side silent
    }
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
            for (const int twoOctaves : {band - 7, band + 7}) {
                if (twoOctaves >= 0 && twoOctaves < meterBandCount) {
                    EXPECT_LT(held[twoOctaves], 0.2f * amplitude) << "band " << twoOctaves;
                }
            }
            for (int b = 0; b < meterBandCount; ++b) {
                EXPECT_EQ(other[b], 0.0f);
            }
        }
    }
}
