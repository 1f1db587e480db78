// The canvas's software blender on plain memory: discs leave the ink of true circles where
// the circles lie, boxes with edges anywhere cover exactly their area, nothing lands outside
// the pixels a canvas may touch, and gradients mirror beyond their ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "canvas/pixel_blender.h"

namespace {

constexpr int side = 64;

// A side x side bitmap of zeros (black, transparent), top-down or bottom-up in memory.
struct Bitmap {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(side * side * 4, 0);
    PixelRows rows(bool bottomUp = false) {
        if (bottomUp) {
            return {bytes.data() + (side - 1) * side * 4, -side * 4, side, side};
        }
        return {bytes.data(), side * 4, side, side};
    }
};

// The green channel's ink over the bitmap (0..1 per pixel) and where it lies, with pixel
// centres at whole numbers plus the centre offset.
struct Ink {
    double amount = 0.0, x = 0.0, y = 0.0;
};
Ink inkOf(const PixelRows& p, float centreOffset) {
    Ink ink;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double v = p.row0[y * p.stride + 4 * x + 1] / 255.0;
            ink.amount += v;
            ink.x += v * static_cast<double>(static_cast<float>(x) + centreOffset);
            ink.y += v * static_cast<double>(static_cast<float>(y) + centreOffset);
        }
    }
    if (ink.amount > 0.0) {
        ink.x /= ink.amount;
        ink.y /= ink.amount;
    }
    return ink;
}

constexpr PixelBox everywhere{0, 0, side, side};

TEST(PixelBlender, DiscsLeaveTheInkOfTrueCircles) {
    struct Case {
        float cx, cy, radius;
        unsigned alpha;
        float centreOffset;
        bool bottomUp;
    };
    const Case cases[] = {
        {20.0f, 20.0f, 1.0f, 255, 0.0f, false},   // the particles' smallest
        {20.37f, 31.81f, 1.5f, 145, 0.5f, false},
        {31.5f, 30.25f, 3.0f, 60, 0.0f, true},
        {32.1f, 32.9f, 10.0f, 255, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.cx << ", " << c.cy << " r " << c.radius << " alpha " << c.alpha);
        Bitmap bitmap;
        const PixelRows p = bitmap.rows(c.bottomUp);
        blendDisc(p, everywhere, c.cx, c.cy, c.radius, c.radius, 0x0000FF00u | (c.alpha << 24),
                  c.centreOffset);
        const Ink ink = inkOf(p, c.centreOffset);
        const double r = c.radius;
        const double circle = 3.14159265358979 * r * r * c.alpha / 255.0;
        EXPECT_NEAR(ink.amount, circle, 0.05 * circle + 0.1);
        EXPECT_NEAR(ink.x, static_cast<double>(c.cx), 0.06);
        EXPECT_NEAR(ink.y, static_cast<double>(c.cy), 0.06);
    }
}

TEST(PixelBlender, BoxesCoverTheirAreaAndStayInsideTheirPixels) {
    struct Case {
        float left, top, right, bottom;
        PixelBox allowed;
    };
    const Case cases[] = {
        {10.0f, 12.0f, 30.0f, 20.0f, everywhere},       // whole pixels
        {10.25f, 12.6f, 30.4f, 20.1f, everywhere},      // edges anywhere
        {-5.5f, -3.0f, 80.0f, 70.0f, {8, 4, 40, 30}},   // larger than what it may touch
        {5.3f, 5.3f, 5.7f, 5.9f, everywhere},           // inside one pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.left << ", " << c.top << " .. " << c.right << ", " << c.bottom);
        Bitmap bitmap;
        const PixelRows p = bitmap.rows();
        blendBox(p, c.allowed, c.left, c.top, c.right, c.bottom, 0.5f,
                 [](float, float) { return 0xFF00FF00u; });
        const double w =
            std::min(c.right, float(c.allowed.x1)) - std::max(c.left, float(c.allowed.x0));
        const double h =
            std::min(c.bottom, float(c.allowed.y1)) - std::max(c.top, float(c.allowed.y0));
        const Ink ink = inkOf(p, 0.5f);
        EXPECT_NEAR(ink.amount, w * h,
                    0.004 * 2.0 * (w + h) + 0.01);   // one rounding per edge pixel
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const bool inside =
                    x >= c.allowed.x0 && x < c.allowed.x1 && y >= c.allowed.y0 && y < c.allowed.y1;
                if (!inside) {
                    ASSERT_EQ(p.row0[y * p.stride + 4 * x + 1], 0) << "pixel " << x << ", " << y;
                }
            }
        }
    }
}

TEST(PixelBlender, BlendsSourceOverInStraightColour) {
    struct Case {
        std::uint8_t under[4];   // B, G, R, A
        Argb colour;
        unsigned alpha;
        std::uint8_t want[4];
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 0xFFFFFFFFu, 255, {255, 255, 255, 255}},
        {{0, 0, 0, 255}, 0xFF204060u, 0, {0, 0, 0, 255}},
        {{0, 0, 0, 255}, 0xFFFFFFFFu, 128, {128, 128, 128, 255}},
        {{200, 100, 50, 0}, 0x00E2BC7Au, 60, {182, 121, 91, 60}},
    };
    for (const Case& c : cases) {
        std::uint8_t px[4] = {c.under[0], c.under[1], c.under[2], c.under[3]};
        blendPixel(px, c.colour, c.alpha);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(px[i], c.want[i]) << "colour " << std::hex << c.colour << " channel " << i;
        }
    }
}

TEST(PixelBlender, GradientsRunAlongTheirLineAndMirrorBeyondIt) {
    const Brush brush = linearBrush({10.0f, 0.0f}, 0x00000000u, {20.0f, 0.0f}, 0xFF6EC4E8u);
    struct Case {
        float x;
        Argb want;
    };
    const Case cases[] = {
        {10.0f, 0x00000000u}, {20.0f, 0xFF6EC4E8u},
        {15.0f, 0x80376274u}, {25.0f, 0x80376274u},   // mirrored beyond the end
        {5.0f, 0x80376274u},                          // and before the start
        {30.0f, 0x00000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gradientAt(brush, c.x, 7.0f), c.want) << "at x " << c.x;
    }
}

}   // namespace

namespace {

// A fill worked out once per column (solid, or a gradient along x) paints what working every
// pixel out paints, byte for byte, over a background that is neither empty nor full.
TEST(PixelBlender, FillsWorkedOutPerColumnMatchPerPixel) {
    const Brush across = linearBrush({4.0f, 0.0f}, 0x206EC4E8, {40.0f, 0.0f}, 0xC0E2BC7A);
    struct Case {
        const char* name;
        float left, top, right, bottom;
        bool gradient;
        Varies varies;
    };
    const Case cases[] = {
        {"solid, edges anywhere", 3.3f, 2.7f, 50.2f, 40.5f, false, Varies::nowhere},
        {"solid, whole pixels", 0.0f, 0.0f, 64.0f, 64.0f, false, Varies::nowhere},
        {"gradient along x", 1.6f, 5.2f, 61.1f, 33.9f, true, Varies::acrossOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap perPixel, perColumn;
        for (Bitmap* b : {&perPixel, &perColumn}) {
            for (std::size_t i = 0; i < b->bytes.size(); ++i) {
                b->bytes[i] = static_cast<std::uint8_t>((i * 37u) % 200u + (i % 4 == 3 ? 40u : 0u));
            }
        }
        auto colourAt = [&](float x, float y) {
            return c.gradient ? gradientAt(across, x, y) : 0xA06EC4E8u;
        };
        const PixelBox all{0, 0, side, side};
        blendBox(perPixel.rows(), all, c.left, c.top, c.right, c.bottom, 0.0f, colourAt,
                 Varies::perPixel);
        blendBox(perColumn.rows(), all, c.left, c.top, c.right, c.bottom, 0.0f, colourAt, c.varies);
        EXPECT_EQ(perPixel.bytes, perColumn.bytes);
    }
}

}   // namespace
