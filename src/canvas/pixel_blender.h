#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "canvas/canvas.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Source over, straight colour: a pixel takes a colour at alpha a (0..255). The products that
// do not depend on the pixel are worked out once for all the pixels a shape gives the same
// colour and alpha; alpha 0 leaves a pixel exactly as it is.
struct PixelBlend {
    unsigned weighted[3];   // B, G, R times alpha, plus half of 255 to round
    unsigned keep;          // 255 - alpha: the share of the pixel that stays
    unsigned alpha;
};

inline PixelBlend pixelBlend(Argb colour, unsigned a) {
    return {{(colour & 0xFFu) * a + 127u, ((colour >> 8) & 0xFFu) * a + 127u, ((colour >> 16) & 0xFFu) * a + 127u},
            255u - a,
            a};
}

inline void blendPixel(std::uint8_t* px, const PixelBlend& b) {
    for (int c = 0; c < 3; ++c) {
        px[c] = static_cast<std::uint8_t>((b.weighted[c] + px[c] * b.keep) / 255u);
    }
    px[3] = static_cast<std::uint8_t>(b.alpha + (px[3] * b.keep + 127u) / 255u);
}

inline void blendPixel(std::uint8_t* px, Argb colour, unsigned a) { blendPixel(px, pixelBlend(colour, a)); }

// The same blend for many pixels in a row, as 16-bit lanes: B, G, R, A of each pixel. A lane
// holds at most 255 * 255 + 127 before the division by 255, which (v + 1 + (v >> 8)) >> 8
// gives exactly below 65535, so the lanes give what blendPixel gives, four pixels at a time.
struct LaneBlend {
    std::uint16_t weighted[4];   // the colour's channels times alpha plus 127; 127 for alpha
    std::uint16_t keep[4];       // 255 - alpha in every lane
    std::uint16_t lift[4];       // alpha in the alpha lane, added after the division
};

inline LaneBlend laneBlend(const PixelBlend& b) {
    const auto k = static_cast<std::uint16_t>(b.keep);
    return {{static_cast<std::uint16_t>(b.weighted[0]), static_cast<std::uint16_t>(b.weighted[1]),
             static_cast<std::uint16_t>(b.weighted[2]), 127},
            {k, k, k, k},
            {0, 0, 0, static_cast<std::uint16_t>(b.alpha)}};
}

inline void blendPixel(std::uint8_t* px, const LaneBlend& b) {
    for (int c = 0; c < 4; ++c) {
        const unsigned v = b.weighted[c] + px[c] * unsigned{b.keep[c]};
        px[c] = static_cast<std::uint8_t>(((v + 1u + (v >> 8)) >> 8) + b.lift[c]);
    }
}

#if defined(__SSE2__)
// Two pixels' lanes (8 x 16 bits) blended with two lane blends.
inline __m128i blendLanes(__m128i lanes, __m128i weighted, __m128i keep, __m128i lift) {
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(lanes, keep), weighted);
    const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_srli_epi16(v, 8)), 8);
    return _mm_add_epi16(q, lift);
}
inline __m128i twoLanes(const LaneBlend& a, const LaneBlend& b, int field) {
    const std::uint16_t* x = field == 0 ? a.weighted : field == 1 ? a.keep : a.lift;
    const std::uint16_t* y = field == 0 ? b.weighted : field == 1 ? b.keep : b.lift;
    return _mm_setr_epi16(static_cast<short>(x[0]), static_cast<short>(x[1]), static_cast<short>(x[2]),
                          static_cast<short>(x[3]), static_cast<short>(y[0]), static_cast<short>(y[1]),
                          static_cast<short>(y[2]), static_cast<short>(y[3]));
}
#endif

// n pixels from px on, all with the blend b.
inline void blendSpan(std::uint8_t* px, int n, const LaneBlend& b) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i weighted = twoLanes(b, b, 0), keep = twoLanes(b, b, 1), lift = twoLanes(b, b, 2);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(px + 4 * i);
        const __m128i p = _mm_loadu_si128(at);
        const __m128i lo = blendLanes(_mm_unpacklo_epi8(p, zero), weighted, keep, lift);
        const __m128i hi = blendLanes(_mm_unpackhi_epi8(p, zero), weighted, keep, lift);
        _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        blendPixel(px + 4 * i, b);
    }
}

// n pixels from px on, pixel i with the blend b[i].
inline void blendSpan(std::uint8_t* px, int n, const LaneBlend* b) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(px + 4 * i);
        const __m128i p = _mm_loadu_si128(at);
        const LaneBlend* q = b + i;
        const __m128i lo = blendLanes(_mm_unpacklo_epi8(p, zero), twoLanes(q[0], q[1], 0), twoLanes(q[0], q[1], 1),
                                      twoLanes(q[0], q[1], 2));
        const __m128i hi = blendLanes(_mm_unpackhi_epi8(p, zero), twoLanes(q[2], q[3], 0), twoLanes(q[2], q[3], 1),
                                      twoLanes(q[2], q[3], 2));
        _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        blendPixel(px + 4 * i, b[i]);
    }
}

// How a fill's colour varies over a rectangle: not at all, along one axis only (a linear
// gradient along x or y), so it is worked out once per column or per row, or per pixel.
enum class Varies : std::uint8_t { perPixel, acrossOnly, downOnly, nowhere };

// One rectangle (device pixels, edges anywhere) blended over the pixels, each pixel covered by
// the share of its area inside the rectangle, in the colour colourAt gives for its centre.
// centreOffset is where a pixel's centre lies (0 or 0.5, after the backend's pixel offset).
// A pixel's alpha is the colour's alpha times its row's and its column's share, rounded; the
// rows and columns the rectangle covers whole take the colour's alpha as it is, and their
// blend is worked out once per column (a colour per column) or once per row.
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
    auto alphaOf = [](Argb colour, float coverY, float coverX) {
        return static_cast<unsigned>(static_cast<float>(colour >> 24) * coverY * coverX + 0.5f);
    };
    // Columns in pieces of a fixed size, so the tables live on the stack; each pixel is
    // blended once whatever the order.
    constexpr int piece = 512;
    float coverX[piece];
    Argb columnColour[piece];
    LaneBlend columnBlend[piece];   // a colour per column, in the rows covered whole
    for (int c0 = x0; c0 < x1; c0 += piece) {
        const int n = std::min(piece, x1 - c0);
        for (int i = 0; i < n; ++i) {
            coverX[i] = share(c0 + i, left, right);
        }
        if (varies == Varies::acrossOnly) {
            for (int i = 0; i < n; ++i) {
                columnColour[i] = colourAt(static_cast<float>(c0 + i) + centreOffset,
                                           static_cast<float>(y0) + centreOffset);
                columnBlend[i] =
                    laneBlend(pixelBlend(columnColour[i], alphaOf(columnColour[i], 1.0f, coverX[i])));
            }
        }
        // The columns covered whole: [whole0, whole1) of the piece.
        int whole0 = 0, whole1 = n;
        while (whole0 < n && coverX[whole0] != 1.0f) {
            ++whole0;
        }
        while (whole1 > whole0 && coverX[whole1 - 1] != 1.0f) {
            --whole1;
        }
        for (int y = y0; y < y1; ++y) {
            const float coverY = share(y, top, bottom);
            const float cy = static_cast<float>(y) + centreOffset;
            std::uint8_t* px = p.row0 + static_cast<std::ptrdiff_t>(y) * p.stride +
                               4 * static_cast<std::ptrdiff_t>(c0);
            if (varies == Varies::perPixel) {
                for (int i = 0; i < n; ++i, px += 4) {
                    const Argb colour = colourAt(static_cast<float>(c0 + i) + centreOffset, cy);
                    blendPixel(px, colour, alphaOf(colour, coverY, coverX[i]));
                }
                continue;
            }
            if (varies == Varies::acrossOnly) {
                if (coverY == 1.0f) {
                    blendSpan(px, n, columnBlend);
                } else {
                    for (int i = 0; i < n; ++i, px += 4) {
                        blendPixel(px, columnColour[i], alphaOf(columnColour[i], coverY, coverX[i]));
                    }
                }
                continue;
            }
            // One colour for the row: the columns covered whole share one blend.
            const Argb colour = colourAt(static_cast<float>(x0) + centreOffset, cy);
            for (int i = 0; i < n; ++i) {
                if (i == whole0 && whole1 > whole0) {
                    blendSpan(px + 4 * i, whole1 - whole0, laneBlend(pixelBlend(colour, alphaOf(colour, coverY, 1.0f))));
                    i = whole1 - 1;
                    continue;
                }
                blendPixel(px + 4 * i, colour, alphaOf(colour, coverY, coverX[i]));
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
// inside is full, half a pixel outside is none. Pixels clearly inside or outside (by a margin
// far above float rounding) skip the square root: their coverage is exactly 1 or 0 either way.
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
    const float edge = 0.5f / rim;   // half a pixel, in radii
    const float none = (1.0f + edge) * (1.0f + edge) * 1.001f;
    const float whole = edge < 1.0f ? (1.0f - edge) * (1.0f - edge) * 0.999f : -1.0f;
    const LaneBlend full = laneBlend(pixelBlend(colour, alpha));
    constexpr int columnsKept = 64;
    float dx2[columnsKept];
    const bool kept = x1 - x0 <= columnsKept;
    for (int x = x0; kept && x < x1; ++x) {
        const float dx = (static_cast<float>(x) + centreOffset - cx) / rx;
        dx2[x - x0] = dx * dx;
    }
    for (int y = y0; y < y1; ++y) {
        const float dy = (static_cast<float>(y) + centreOffset - cy) / ry;
        const float dy2 = dy * dy;
        std::uint8_t* px = p.row0 + static_cast<std::ptrdiff_t>(y) * p.stride +
                           4 * static_cast<std::ptrdiff_t>(x0);
        for (int x = x0; x < x1; ++x, px += 4) {
            float d2 = 0.0f;
            if (kept) {
                d2 = dx2[x - x0] + dy2;
            } else {
                const float dx = (static_cast<float>(x) + centreOffset - cx) / rx;
                d2 = dx * dx + dy2;
            }
            if (d2 >= none) {
                continue;
            }
            if (d2 <= whole) {
                blendPixel(px, full);
                continue;
            }
            const float outside = (std::sqrt(d2) - 1.0f) * rim;   // pixels beyond the rim
            const float cover = std::clamp(0.5f - outside, 0.0f, 1.0f);
            const unsigned a = static_cast<unsigned>(static_cast<float>(alpha) * cover + 0.5f);
            if (a != 0) {
                blendPixel(px, colour, a);
            }
        }
    }
}
