#pragma once

#include <cmath>
#include <vector>

#include "canvas/canvas.h"

// Discs of the particles' sizes and alphas at fractional positions, one per cell of a grid,
// and what a true circle of each leaves: the cases every backend's disc fill is checked with.
namespace discgrid {

constexpr int side = 160;
constexpr float pitch = 20.0f;   // discs this far apart never touch
constexpr Argb background = 0xFF06090F;

inline std::vector<Disc> someDiscs() {
    std::vector<Disc> discs;
    for (int i = 0; i < 49; ++i) {
        const float x =
            pitch * (0.5f + static_cast<float>(i % 7)) + 0.13f * static_cast<float>(i % 5);
        const float y =
            pitch * (0.5f + static_cast<float>(i / 7)) + 0.29f * static_cast<float>(i % 3);
        const float size = 2.0f + static_cast<float>(i % 5);
        const Argb colour = (i % 2 == 0 ? 0x006EC4E8u : 0x00E2BC7Au) |
                            (static_cast<Argb>(40 + 145 * (i % 4) / 3) << 24);
        discs.push_back({x, y, size, colour});
    }
    return discs;
}

// The cases: full size, compact, and the first three columns of discs clipped.
struct Case {
    const char* name;
    float scale;
    bool clipped;
};
inline constexpr Case cases[] = {
    {"full size", 1.0f, false}, {"compact", 0.8f, false}, {"clipped", 1.0f, true}};
inline constexpr RectF clip{0.0f, 0.0f, 3.0f * pitch, static_cast<float>(side)};

// The green ink a circle of radius r (device pixels) of the disc's colour leaves over the
// background: its area times its green above the background times its alpha.
inline double circleInk(const Disc& d, float r) {
    const double green = static_cast<double>(((d.colour >> 8) & 0xFF) - ((background >> 8) & 0xFF));
    return 3.14159265 * static_cast<double>(r * r) * green * static_cast<double>(d.colour >> 24) /
           255.0;
}

inline double greenAbove(Argb colour) {
    return ((colour >> 8) & 0xFF) - static_cast<double>((background >> 8) & 0xFF);
}

}   // namespace discgrid
