// The GDI+ canvas's own disc fill: discs blended straight into a layer's pixels put the ink of
// a circle of their size, colour and alpha where GDI+ puts its ellipse (antialiased; Wine's
// GDI+ fills ellipses on a device context without antialiasing, so the ellipses are compared
// by where their ink lies, not pixel by pixel), at full and compact scale and inside a clip.
// Text shows in every family asked for, whether the system has it or not (ctest runs these
// tests again in a Wine prefix without font replacements, where the console's own families
// are missing).
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas_gdiplus.h"
#include "canvas/disc_grid.h"
#include "canvas/win32/font_table.h"
#include "editor/back_buffer.h"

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

// A label drawn in the family, left to right from the layer's left edge, on the background:
// its ink (green above the background, summed over the layer) and the columns it spans.
struct TextInk {
    double amount = 0.0;
    int left = -1;
    int right = -1;
};

TextInk drawLabel(const char16_t* family, bool bold, float& measuredWidth) {
    constexpr int width = 300, height = 40;
    Drawing drawing;
    BackBuffer layer;
    makeBackBuffer(layer, drawing.screen, width, height);
    TextInk ink;
    {
        std::unique_ptr<Canvas> g = canvasOnDc(layer.dc);
        if (!g) {
            ADD_FAILURE() << "no canvas";
            return ink;
        }
        g->setQuality(Quality::antiAlias);
        g->fillRect({0.0f, 0.0f, width, height}, solidBrush(background));
        const Font font{family, 12.0f, bold};
        const std::u16string_view text = u"PHASE CORRELATION +0.40";
        const RectF layout{4.0f, 0.0f, width - 8.0f, height};
        const TextFormat format{TextAlign::start, TextAlign::centre, true, false};
        g->drawText(text, font, layout, format, solidBrush(0xFFD4E2F4));
        measuredWidth = g->measureText(text, font, layout, format).w;
        EXPECT_EQ(g->lastStatus, 0);
    }
    const HDC dc = static_cast<HDC>(layer.dc);
    const int bg = static_cast<int>((background >> 8) & 0xFF);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const int v = static_cast<int>((GetPixel(dc, x, y) >> 8) & 0xFF) - bg;
            if (v > 40) {
                ink.left = ink.left < 0 ? x : ink.left;
                ink.right = x;
            }
            ink.amount += v;
        }
    }
    freeBackBuffer(layer);
    return ink;
}

TEST(CanvasGdiplus, TextShowsInEveryFamilyAskedFor) {
    // The console's face, the update panel's figures, and a family no system has.
    for (const char16_t* family : {u"Segoe UI", u"Consolas", u"Vevovu No Such Family"}) {
        const std::u16string drawn = familyDrawnFor(family);
        SCOPED_TRACE(testing::Message() << std::string(family, family + std::char_traits<char16_t>::length(family))
                                        << " drawn as " << std::string(drawn.begin(), drawn.end()));
        EXPECT_FALSE(drawn.empty());
        for (const bool bold : {false, true}) {
            SCOPED_TRACE(bold ? "bold" : "regular");
            float measured = 0.0f;
            const TextInk ink = drawLabel(family, bold, measured);
            // 23 characters of 12 px: some 120 to 260 px of a sans-serif line, starting at 4.
            EXPECT_GT(ink.amount, 20000.0) << "the text's ink";
            EXPECT_GE(ink.left, 3);
            EXPECT_LE(ink.left, 8);
            EXPECT_GE(ink.right - ink.left, 120);
            EXPECT_LE(ink.right - ink.left, 270);
            EXPECT_NEAR(measured, static_cast<float>(ink.right - ink.left), 24.0f) << "measured as drawn";
        }
    }
}

// The pixels of a text drawn in a family on a small layer.
std::vector<COLORREF> textPixels(const char16_t* family, std::u16string_view text) {
    constexpr int width = 40, height = 30;
    Drawing drawing;
    BackBuffer layer;
    makeBackBuffer(layer, drawing.screen, width, height);
    if (std::unique_ptr<Canvas> g = canvasOnDc(layer.dc)) {
        g->setQuality(Quality::antiAlias);
        g->fillRect({0.0f, 0.0f, width, height}, solidBrush(background));
        g->drawText(text, Font{family, 14.0f, true}, {0.0f, 0.0f, width, height},
                    {TextAlign::centre, TextAlign::centre, true, false}, solidBrush(0xFFD4E2F4));
    }
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(GetPixel(static_cast<HDC>(layer.dc), x, y));
        }
    }
    freeBackBuffer(layer);
    return pixels;
}

// The update panel's close cross in the console's face: Open Sans, the test prefix's face,
// has no such glyph (GDI+ would draw a box), so it comes from DejaVu Sans, which has it, as
// the system's font linking would; without replacements the face is DejaVu Sans anyway.
TEST(CanvasGdiplus, CharactersTheFaceLacksComeFromAFamilyThatHasThem) {
    const std::vector<COLORREF> drawn = textPixels(u"Segoe UI", u"\u2715");
    EXPECT_EQ(drawn, textPixels(u"DejaVu Sans", u"\u2715"));
    EXPECT_NE(drawn, textPixels(u"DejaVu Sans", u"x")) << "something drawn";
}

}  // namespace
