#pragma once

#include <cstdint>

#include "dsp/blocks/relaxed.h"

// One dot of the spatial-field display. The editor scatters, moves and paints the particles
// on its own thread, and the test build of the module places some for its tests. The fields
// stay relaxed values, as they were in the meter: with plain floats the live layer drew some
// 5 % slower under Wine (measured with BM_LiveLayerBreakdown; the cause was not found).
struct FieldParticle {
    SharedFloat x = 0.0f;            // 0.05..0.95 once animated, 0.5 = centre
    SharedFloat y = 0.0f;            // 0.03..0.97; 0 = lowest analysis band, 1 = highest
    SharedFloat size = 0.0f;         // diameter, 2..6 editor units
    SharedFloat brightness = 0.0f;   // 0.35..0.9
    SharedFlag followsOutput = 0;    // 1: moved by the output levels, 0: by the input levels
    SharedFloat vx = 0.0f;           // velocities per animation step
    SharedFloat vy = 0.0f;
};
