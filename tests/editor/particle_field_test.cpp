// The spatial field's particles over the levels a meter measured, as the editor host runs
// them: scattered in their rows when the meter starts afresh, moved by the band under them,
// settling back towards their rows in silence.
#include "editor/particle_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dsp/engine/spatial_meter.h"
#include "support/meter_tones.h"

namespace {

using metertest::effectiveCentreHz;
using metertest::rate;
using metertest::tone;

float homeRowOf(int particle) {
    return static_cast<float>(particle % fieldRowCount) / 39.0f * 0.9f + 0.05f;
}

// A meter and the particles that follow it, as the editor host drives them: a fresh start of
// the meter scatters the particles, and each timer step decays the readings and then moves
// the particles over the levels.
struct MeteredField {
    SpatialMeter meter;
    ParticleField field;

    void setup(float sampleRate) {
        meter.setup(sampleRate);
        field.scatter();
    }
    void resetForSilence() {
        meter.resetForSilence();
        field.scatter();
    }
    void animate() {
        meter.animate();
        FieldLevels in, out;
        for (int b = 0; b < fieldBandCount; ++b) {
            in[b] = meter.inputLevel[b];
            out[b] = meter.outputLevel[b];
        }
        field.animate(in, out);
    }
};

}  // namespace

TEST(ParticleField, RandomDrawsSpanMinusOneToOne) {
    MeteredField meter;
    float lowest = 1.0f, highest = -1.0f;
    double sum = 0.0;
    constexpr int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        const float r = meter.field.randomDraw();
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

TEST(ParticleField, ReseededParticlesSitInRowsWithinTheirRanges) {
    MeteredField meter;
    meter.setup(rate);
    for (int i = 0; i < fieldParticleCount; ++i) {
        SCOPED_TRACE(testing::Message() << "particle " << i);
        const FieldParticle& p = meter.field.particles[i];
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
    for (const FieldParticle& p : meter.field.particles) {
        EXPECT_GE(p.x, 0.05f);
        EXPECT_LE(p.x, 0.95f);
        EXPECT_GE(p.y, 0.03f);
        EXPECT_LE(p.y, 0.97f);
    }
}

TEST(ParticleField, EachReseedGivesANewArrangement) {
    MeteredField meter;
    meter.setup(rate);
    const auto first = meter.field.particles;
    meter.resetForSilence();
    int moved = 0;
    for (int i = 0; i < fieldParticleCount; ++i) {
        moved += meter.field.particles[i].x != first[i].x && meter.field.particles[i].y != first[i].y;
    }
    EXPECT_GT(moved, fieldParticleCount * 9 / 10);
}

TEST(ParticleField, ParticleReadsTheTwoBandsAroundIt) {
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
        MeteredField quiet;
        quiet.setup(rate);
        FieldParticle& p = quiet.field.particles[0];
        p.x = 0.5f;
        p.y = c.y;
        p.vx = 0.0f;
        p.vy = 0.0f;
        p.followsOutput = c.followsOutput ? 1 : 0;
        MeteredField loud = quiet;   // same seed, so both draw the same numbers
        (c.loudOnOutput ? loud.meter.outputLevel : loud.meter.inputLevel)[c.loudBand] = loudLevel;
        quiet.animate();
        loud.animate();
        // From rest, vx is proportional to the energy; silence gives energy 0.15.
        const float level = loudLevel * 0.88f * c.weight;   // the levels decay before they are read
        const float energy = std::min(level * 6.0f, 1.0f) * 1.85f + 0.15f;
        const float ratio = energy / 0.15f;
        EXPECT_NEAR(loud.field.particles[0].vx / quiet.field.particles[0].vx, ratio, 1e-3f * ratio);
    }
}

TEST(ParticleField, SilentFieldSettlesTowardsItsRows) {
    MeteredField meter;
    meter.setup(rate);
    const auto meanOffset = [&] {
        double sum = 0.0;
        for (int i = 0; i < fieldParticleCount; ++i) {
            sum += static_cast<double>(std::fabs(meter.field.particles[i].y - homeRowOf(i)));
        }
        return sum / fieldParticleCount;
    };
    const auto start = meter.field.particles;
    const double offsetAfterReseed = meanOffset();
    for (int frame = 0; frame < 300; ++frame) {
        meter.animate();
    }
    EXPECT_LT(meanOffset(), 0.5 * offsetAfterReseed);
    for (int i = 0; i < fieldParticleCount; ++i) {
        const float startX = std::min(std::max(start[i].x.load(), 0.05f), 0.95f);
        EXPECT_NEAR(meter.field.particles[i].x, startX, 0.05f) << "particle " << i;   // only a drift
    }
}

TEST(ParticleField, LoudBandDrivesItsFollowersHarder) {
    constexpr int band = 24;
    constexpr int samplesPerFrame = 960;   // the editor's 20 ms tick at 48 kHz
    for (const bool toneOnOutput : {true, false}) {
        SCOPED_TRACE(toneOnOutput ? "tone on the output" : "tone on the input");
        MeteredField meter;
        meter.setup(rate);
        const float hz = effectiveCentreHz(meter.meter, band);
        // Mean |vx| by (follows the tone's side, sits near the band).
        double sum[2][2] = {};
        int count[2][2] = {};
        int n = 0;
        for (int frame = 0; frame < 150; ++frame) {
            for (int i = 0; i < samplesPerFrame; ++i, ++n) {
                const float s = tone(hz, n, 0.5f);
                if (toneOnOutput) {
                    meter.meter.processSample(0.0f, 0.0f, s, s);
                } else {
                    meter.meter.processSample(s, s, 0.0f, 0.0f);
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
                const FieldParticle& p = meter.field.particles[i];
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
