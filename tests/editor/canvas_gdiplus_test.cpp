// The GDI+ canvas's own disc fill: discs blended straight into a layer's pixels put the ink of
// a circle of their size, colour and alpha where GDI+ puts its ellipse (antialiased; Wine's
// GDI+ fills ellipses on a device context without antialiasing, so the ellipses are compared
// by where their ink lies, not pixel by pixel), at full and compact scale and inside a clip.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/back_buffer.h"
#include "canvas/canvas_gdiplus.h"
#include "canvas/disc_grid.h"

namespace {

using namespace discgrid;

struct Drawing {
    std::uintptr_t token = startDrawing();
    HDC screen = CreateCompatibleDC(nullptr);
    ~Drawing() {
        DeleteDC(screen);
        stopDrawing(token);
    }
};

// The ink one disc left in its grid cell: the sum of the green channel above the background,
// and where it lies (device pixels, pixel centres at whole numbers).
struct Ink {
    double amount = 0.0;
    double x = 0.0;
    double y = 0.0;
};

Ink inkAround(HDC dc, float cx, float cy, float half) {
    Ink ink;
    const int bg = static_cast<int>((background >> 8) & 0xFF);
    for (int y = static_cast<int>(std::ceil(cy - half)); y < static_cast<int>(cy + half); ++y) {
        for (int x = static_cast<int>(std::ceil(cx - half)); x < static_cast<int>(cx + half); ++x) {
            const double v = static_cast<int>((GetPixel(dc, x, y) >> 8) & 0xFF) - bg;
            ink.amount += v;
            ink.x += v * x;
            ink.y += v * y;
        }
    }
    if (ink.amount > 0.0) {
        ink.x /= ink.amount;
        ink.y /= ink.amount;
    }
    return ink;
}

void drawDiscs(BackBuffer& layer, float scale, const RectF* clip, bool asEllipses) {
    std::unique_ptr<Canvas> g = canvasOnDc(layer.dc);
    ASSERT_TRUE(g);
    g->scaleTransform(scale, scale);
    g->setQuality(Quality::antiAlias);
    g->fillRect({-2.0f, -2.0f, side / scale + 4.0f, side / scale + 4.0f}, solidBrush(background));
    if (clip != nullptr) {
        g->setClip(*clip);
    }
    const std::vector<Disc> discs = someDiscs();
    if (asEllipses) {
        for (const Disc& d : discs) {
            g->fillEllipse({d.cx - d.diameter / 2, d.cy - d.diameter / 2, d.diameter, d.diameter}, solidBrush(d.colour));
        }
    } else {
        g->fillDiscs(discs.data(), static_cast<int>(discs.size()));
    }
    EXPECT_EQ(g->lastStatus, 0);
}

TEST(CanvasGdiplus, DiscsPutTheirInkWhereGdiplusPutsItsEllipses) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing drawing;
        BackBuffer reference, blended;
        makeBackBuffer(reference, drawing.screen, side, side);
        makeBackBuffer(blended, drawing.screen, side, side);
        drawDiscs(reference, c.scale, c.clipped ? &clip : nullptr, true);
        drawDiscs(blended, c.scale, c.clipped ? &clip : nullptr, false);
        int index = 0;
        for (const Disc& d : someDiscs()) {
            SCOPED_TRACE(index++);
            const float cx = c.scale * d.cx, cy = c.scale * d.cy, r = c.scale * d.diameter / 2;
            const float cellX = c.scale * pitch * (std::floor(d.cx / pitch) + 0.5f);
            const float cellY = c.scale * pitch * (std::floor(d.cy / pitch) + 0.5f);
            const float half = c.scale * pitch / 2;
            const Ink got = inkAround(static_cast<HDC>(blended.dc), cellX, cellY, half);
            const Ink gdiplus = inkAround(static_cast<HDC>(reference.dc), cellX, cellY, half);
            if (c.clipped && d.cx > clip.w) {
                EXPECT_EQ(got.amount, 0.0) << "cut by the clip";
                EXPECT_EQ(gdiplus.amount, 0.0);
                continue;
            }
            const double circle = circleInk(d, r);
            EXPECT_NEAR(got.amount, circle, 0.12 * circle + greenAbove(d.colour) / 4) << "the ink of the circle";
            EXPECT_NEAR(got.x, cx, 0.2);
            EXPECT_NEAR(got.y, cy, 0.2);
            EXPECT_NEAR(got.x, gdiplus.x, 1.0) << "where GDI+ fills it";
            EXPECT_NEAR(got.y, gdiplus.y, 1.0);
        }
        freeBackBuffer(reference);
        freeBackBuffer(blended);
    }
}

}  // namespace
