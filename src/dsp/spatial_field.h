#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "field_particle.h"
#include "dsp/engine/meter_analysis.h"
#include "dsp/blocks/relaxed.h"

constexpr int fieldParticleCount = 240;
constexpr int fieldRowCount = 40;

static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free);

// The particles of the editor's spatial field, which follow the meter's band levels. The
// audio thread scatters them afresh (after silence or a reset); the editor's timer animates
// them while the editor paints them.
struct SpatialField {
    std::array<FieldParticle, fieldParticleCount> particles{};
    // Advanced by both threads and never reset, so each scatter gives a new arrangement; a
    // lost update between the threads only changes which numbers are drawn.
    Relaxed<std::uint32_t> seed = 123456789u;

    // 40 rows around the centre, with fresh sizes, brightness and velocities.
    void scatter();
    // One step of the animation: each particle jitters with the level of the band under it
    // (output levels for the particles that follow the output, else input levels) and is
    // pulled back towards its row.
    void animate(const std::array<SharedFloat, meterBandCount>& inputLevel,
                 const std::array<SharedFloat, meterBandCount>& outputLevel);
    // One step of the particle generator: a value in [-1, 1).
    float randomDraw();
};
