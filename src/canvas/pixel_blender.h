#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "canvas/canvas.h"

// A software blender for 32-bit pixels (B, G, R, A in memory, straight colour), for the few
// shapes a backend draws faster itself than through its library: antialiased discs, boxes
// with edges anywhere, and solid or linear fills. Portable: the native tests run it on plain
// memory, and the GDI+ canvas runs it on a DIB section's pixels.

// Rows of 32-bit pixels, row 0 at row0.
struct PixelRows {
    std::uint8_t* row0 = nullptr;
    long stride = 0;   // bytes from one row to the next, negative for a bottom-up bitmap
    int width = 0;
    int height = 0;
};

// Device pixels a canvas may touch: [x0, x1) x [y0, y1).
struct PixelBox {
    int x0, y0, x1, y1;
};

// Source over, straight colour: a pixel takes colour at alpha a (0..255).
inline void blendPixel(std::uint8_t* px, Argb colour, unsigned a) {
    if (a == 255u) {   // what the blend below gives at full cover, without the arithmetic
        px[0] = static_cast<std::uint8_t>(colour);
        px[1] = static_cast<std::uint8_t>(colour >> 8);
        px[2] = static_cast<std::uint8_t>(colour >> 16);
        px[3] = 255u;
        return;
    }
    const unsigned src[3] = {colour & 0xFFu, (colour >> 8) & 0xFFu,
                             (colour >> 16) & 0xFFu};   // B, G, R
    for (int c = 0; c < 3; ++c) {
        px[c] = static_cast<std::uint8_t>((src[c] * a + px[c] * (255u - a) + 127u) / 255u);
    }
    px[3] = static_cast<std::uint8_t>(a + (px[3] * (255u - a) + 127u) / 255u);
}

// A run of pixels each blended with its own colour and alpha: blendPixel's arithmetic without
// its branches (an alpha of 0 leaves a pixel as it is, 255 sets it), so the compiler can
// work on several pixels at once.
inline void blendRun(std::uint8_t* px, const Argb* colours, const unsigned* alphas, int count) {
    for (int i = 0; i < count; ++i, px += 4) {
        const unsigned a = alphas[i];
        const Argb colour = colours[i];
        const unsigned keep = 255u - a;
        px[0] = static_cast<std::uint8_t>(((colour & 0xFFu) * a + px[0] * keep + 127u) / 255u);
        px[1] =
            static_cast<std::uint8_t>((((colour >> 8) & 0xFFu) * a + px[1] * keep + 127u) / 255u);
        px[2] =
            static_cast<std::uint8_t>((((colour >> 16) & 0xFFu) * a + px[2] * keep + 127u) / 255u);
        px[3] = static_cast<std::uint8_t>(a + (px[3] * keep + 127u) / 255u);
    }
}

// How a fill's colour varies over a rectangle: not at all (a solid fill) or along one axis
// only (a linear gradient along x or y), so it is worked out once per column or per row; else
// per pixel.
enum class Varies : std::uint8_t { perPixel, acrossOnly, downOnly, nowhere };

// One rectangle (device pixels, edges anywhere) blended over the pixels, each pixel covered by
// the share of its area inside the rectangle, in the colour colourAt gives for its centre.
// centreOffset is where a pixel's centre lies (0 or 0.5, after the backend's pixel offset).
template <typename ColourAt>
void blendBox(const PixelRows& p, const PixelBox& box, float left, float top, float right,
              float bottom, float centreOffset, ColourAt colourAt,
              Varies varies = Varies::perPixel) {
    const float o = centreOffset - 0.5f;   // where pixel 0 begins
    const int x0 = std::max(box.x0, static_cast<int>(std::floor(left - o)));
    const int x1 = std::min(box.x1, static_cast<int>(std::ceil(right - o)));
    const int y0 = std::max(box.y0, static_cast<int>(std::floor(top - o)));
    const int y1 = std::min(box.y1, static_cast<int>(std::ceil(bottom - o)));
    auto share = [o](int i, float from, float to) {
        const float begin = static_cast<float>(i) + o;
        return std::clamp(std::min(to, begin + 1.0f) - std::max(from, begin), 0.0f, 1.0f);
    };
    constexpr int columnsKept = 2048;
    Argb columns[columnsKept];
    // The alpha of each column in the rows the rectangle covers whole: those rows take it
    // from here instead of working it out per pixel (the same arithmetic, with a cover of 1).
    unsigned wholeRowAlpha[columnsKept];
    const bool byColumn =
        (varies == Varies::acrossOnly || varies == Varies::nowhere) && x1 - x0 <= columnsKept;
    for (int x = x0; byColumn && x < x1; ++x) {
        columns[x - x0] = varies == Varies::nowhere && x > x0
                              ? columns[0]
                              : colourAt(static_cast<float>(x) + centreOffset,
                                         static_cast<float>(y0) + centreOffset);
        const float wholeCover = 1.0f;
        wholeRowAlpha[x - x0] = static_cast<unsigned>(
            static_cast<float>(columns[x - x0] >> 24) * wholeCover * share(x, left, right) + 0.5f);
    }
    for (int y = y0; y < y1; ++y) {
        const float coverY = share(y, top, bottom);
        if (byColumn && coverY == 1.0f) {
            blendRun(p.row0 + static_cast<std::ptrdiff_t>(y) * p.stride +
                         4 * static_cast<std::ptrdiff_t>(x0),
                     columns, wholeRowAlpha, x1 - x0);
            continue;
        }
        const float cy = static_cast<float>(y) + centreOffset;
        const Argb rowColour =
            varies == Varies::downOnly ? colourAt(static_cast<float>(x0) + centreOffset, cy) : 0;
        std::uint8_t* px = p.row0 + static_cast<std::ptrdiff_t>(y) * p.stride +
                           4 * static_cast<std::ptrdiff_t>(x0);
        for (int x = x0; x < x1; ++x, px += 4) {
            const Argb colour = byColumn ? columns[x - x0]
                                : varies == Varies::downOnly
                                    ? rowColour
                                    : colourAt(static_cast<float>(x) + centreOffset, cy);
            const unsigned a = static_cast<unsigned>(
                static_cast<float>(colour >> 24) * coverY * share(x, left, right) + 0.5f);
            if (a != 0) {
                blendPixel(px, colour, a);
            }
        }
    }
}

// The colour of a linear gradient at a point: straight interpolation of each channel along
// the line from `from` to `to`, mirrored beyond its ends (the flipped tiling a backend draws
// the canvas's gradients with).
inline Argb gradientAt(const Brush& brush, float x, float y) {
    const float dx = brush.to.x - brush.from.x, dy = brush.to.y - brush.from.y;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((x - brush.from.x) * dx + (y - brush.from.y) * dy) / length2 : 0.0f;
    t = std::fabs(t);
    t = std::fmod(t, 2.0f);
    if (t > 1.0f) {
        t = 2.0f - t;
    }
    Argb out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((brush.fromColour >> shift) & 0xFFu);
        const float b = static_cast<float>((brush.toColour >> shift) & 0xFFu);
        out |= static_cast<Argb>(static_cast<int>(a + (b - a) * t + 0.5f)) << shift;
    }
    return out;
}

// One antialiased disc (or ellipse with radii rx, ry) blended over the pixels, with the
// coverage of each pixel taken from its centre's distance to the rim: centre + half a pixel
// inside is full, half a pixel outside is none.
inline void blendDisc(const PixelRows& p, const PixelBox& box, float cx, float cy, float rx,
                      float ry, Argb colour, float centreOffset) {
    if (rx <= 0.0f || ry <= 0.0f) {
        return;
    }
    const float rim = std::min(rx, ry);
    const int x0 = std::max(box.x0, static_cast<int>(std::floor(cx - rx - 1.0f)));
    const int x1 = std::min(box.x1, static_cast<int>(std::ceil(cx + rx + 1.0f)) + 1);
    const int y0 = std::max(box.y0, static_cast<int>(std::floor(cy - ry - 1.0f)));
    const int y1 = std::min(box.y1, static_cast<int>(std::ceil(cy + ry + 1.0f)) + 1);
    const unsigned alpha = colour >> 24;
    for (int y = y0; y < y1; ++y) {
        const float dy = (static_cast<float>(y) + centreOffset - cy) / ry;
        std::uint8_t* px = p.row0 + static_cast<std::ptrdiff_t>(y) * p.stride +
                           4 * static_cast<std::ptrdiff_t>(x0);
        for (int x = x0; x < x1; ++x, px += 4) {
            const float dx = (static_cast<float>(x) + centreOffset - cx) / rx;
            const float outside =
                (std::sqrt(dx * dx + dy * dy) - 1.0f) * rim;   // pixels beyond the rim
            const float cover = std::clamp(0.5f - outside, 0.0f, 1.0f);
            const unsigned a = static_cast<unsigned>(static_cast<float>(alpha) * cover + 0.5f);
            if (a != 0) {
                blendPixel(px, colour, a);
            }
        }
    }
}
