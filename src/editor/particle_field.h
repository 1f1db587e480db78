#pragma once

#include <array>
#include <cstdint>

#include "editor/field_particle.h"

constexpr int fieldParticleCount = 240;
constexpr int fieldRowCount = 40;
// The analysis bands whose levels the particles follow, lowest first.
constexpr int fieldBandCount = 32;
using FieldLevels = std::array<float, fieldBandCount>;

// The particles of the editor's spatial field, which follow the band levels the meter
// measured. All of it belongs to the editor's thread: it scatters them afresh when the meter
// says its analysis started afresh (set-up, silence), and its timer animates them.
struct ParticleField {
    std::array<FieldParticle, fieldParticleCount> particles{};
    // Never reset, so each scatter gives a new arrangement.
    std::uint32_t seed = 123456789u;

    // 40 rows around the centre, with fresh sizes, brightness and velocities.
    void scatter();
    // One step of the animation: each particle jitters with the level of the band under it
    // (output levels for the particles that follow the output, else input levels) and is
    // pulled back towards its row.
    void animate(const FieldLevels& inputLevel, const FieldLevels& outputLevel);
    // One step of the particle generator: a value in [-1, 1).
    float randomDraw();
};
