#pragma once

#include <cstdint>

// One dot of the spatial-field display. The editor scatters, moves and paints the particles
// on its own thread (the test build of the module places some from the test, on the same
// thread), so they are plain values.
struct FieldParticle {
    float x = 0.0f;                   // 0.05..0.95 once animated, 0.5 = centre
    float y = 0.0f;                   // 0.03..0.97; 0 = lowest analysis band, 1 = highest
    float size = 0.0f;                // diameter, 2..6 editor units
    float brightness = 0.0f;          // 0.35..0.9
    std::uint8_t followsOutput = 0;   // 1: moved by the output levels, 0: by the input levels
    float vx = 0.0f;                  // velocities per animation step
    float vy = 0.0f;
};
