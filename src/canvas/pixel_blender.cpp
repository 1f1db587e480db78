/*
 * Blends one antialiased disc or ellipse into 32-bit pixels by walking its bounding box, cut to
 * the pixels allowed, and fading the alpha over the width of one pixel across the rim.
 */
#include "canvas/pixel_blender.h"

void blendDisc(const PixelRows& p, const PixelBox& box, float cx, float cy, float rx, float ry, Argb colour,
               float centreOffset) {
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
        std::uint8_t* px = p.row0 + static_cast<std::ptrdiff_t>(y) * p.stride + 4 * static_cast<std::ptrdiff_t>(x0);
        for (int x = x0; x < x1; ++x, px += 4) {
            const float dx = (static_cast<float>(x) + centreOffset - cx) / rx;
            // The distance is measured in radii and scaled back to pixels: with both radii 10 and
            // a centre 10.25 away, outside is 0.25, cover 0.25, and an alpha of 200 becomes 50.
            const float outside = (std::sqrt(dx * dx + dy * dy) - 1.0f) * rim;   // pixels beyond the rim
            const float cover = std::clamp(0.5f - outside, 0.0f, 1.0f);
            const unsigned a = static_cast<unsigned>(static_cast<float>(alpha) * cover + 0.5f);
            if (a != 0) {
                blendPixel(px, colour, a);
            }
        }
    }
}
