#include "editor/particle_field.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int lastBand = fieldBandCount - 1;

// The particle generator: a 32-bit linear congruential step (unsigned, so it wraps modulo
// 2^32), then the top 23 bits scaled to [0, 2) and shifted to [-1, 1). Every step is exact
// in float, so both C runtimes draw the same numbers.
float nextDraw(std::uint32_t& state) {
    constexpr float twoToMinus22 = 1.0f / 4194304.0f;
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 9) * twoToMinus22 - 1.0f;
}

// The row a particle belongs to and is pulled back towards: 40 rows from 0.05 to 0.95.
float homeRow(int particle) {
    return static_cast<float>(particle % fieldRowCount) / 39.0f * 0.9f + 0.05f;
}

// Limits to lo..hi; a NaN becomes lo, so a particle never leaves the field.
float limit(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

}   // namespace

void ParticleField::scatter() {
    // 40 rows; the horizontal spread around the centre grows with the row, and two
    // particles in three follow the output.
    std::uint32_t state = seed;
    for (int i = 0; i < fieldParticleCount; ++i) {
        FieldParticle& p = particles[i];
        const float y = homeRow(i) + nextDraw(state) * 0.015f;
        const float rx = nextDraw(state);
        p.y = y;
        p.x = std::fabs(rx) * rx * (y * 0.42f + 0.08f) + 0.5f;
        p.size = std::fabs(nextDraw(state)) * 4.0f + 2.0f;
        p.brightness = std::fabs(nextDraw(state)) * 0.55f + 0.35f;
        p.followsOutput = static_cast<std::uint8_t>(i % 3 != 0);
        p.vx = nextDraw(state) * 0.001f;
        p.vy = nextDraw(state) * 0.001f;
    }
    seed = state;
}

void ParticleField::animate(const FieldLevels& inputLevel, const FieldLevels& outputLevel) {
    std::uint32_t state = seed;
    for (int i = 0; i < fieldParticleCount; ++i) {
        FieldParticle& p = particles[i];
        const float x = p.x;
        const float y = p.y;
        const FieldLevels& levels = p.followsOutput != 0 ? outputLevel : inputLevel;

        // The level under the particle, interpolated between the two nearest bands. y only
        // ever holds 0.03..0.97 (or 0 before setup); the index is bounded all the same.
        const float pos = y * 31.0f;
        const int k = static_cast<int>(limit(pos, 0.0f, 31.0f));
        const int k1 = std::min(k + 1, lastBand);
        const float f = pos - static_cast<float>(k);
        const float level = levels[k] * (1.0f - f) + levels[k1] * f;
        const float drive = level * 6.0f;
        const float energy = (drive < 1.0f ? drive : 1.0f) * 1.85f + 0.15f;   // NaN: full

        const float vx = (p.vx + nextDraw(state) * 0.0018f * energy) * 0.84f;
        const float newX = x + vx;
        const float vy = (p.vy + nextDraw(state) * 0.0018f * energy) * 0.84f;
        float newY = y + vy;
        newY += (homeRow(i) - newY) * 0.04f;

        p.vx = vx;
        p.vy = vy;
        p.x = limit(newX, 0.05f, 0.95f);
        p.y = limit(newY, 0.03f, 0.97f);
    }
    seed = state;
}

float ParticleField::randomDraw() {
    std::uint32_t state = seed;
    const float r = nextDraw(state);
    seed = state;
    return r;
}
