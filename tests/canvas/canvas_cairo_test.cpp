// The cairo canvas on image surfaces: discs blended into the pixels leave the ink of true
// circles where cairo puts its ellipses (full size, compact, clipped); lines and fills sit on
// the pixel centres GDI+ uses; arcs run clockwise in degrees as GDI+ measures them; dashes,
// the glow's path gradient, bitmaps with their filters, saved states, the same drawing on a
// surface without reachable pixels; text aligned in its box or around a point, trimmed, and
// drawn in a fallback family when the named one is missing; the console's family list.
#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas_cairo.h"
#include "canvas/disc_grid.h"

namespace {

// An ARGB32 image surface and a canvas on it.
struct Image {
    cairo_surface_t* surface;
    std::unique_ptr<Canvas> g;
    Image(int w, int h)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
          g(canvasOnSurface(surface)) {}
    ~Image() {
        g.reset();
        cairo_surface_destroy(surface);
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // The pixel as stored: premultiplied 0xAARRGGBB.
    std::uint32_t at(int x, int y) const {
        cairo_surface_flush(surface);
        const unsigned char* p = cairo_image_surface_get_data(surface) +
                                 y * cairo_image_surface_get_stride(surface) + 4 * x;
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    int alpha(int x, int y) const { return static_cast<int>(at(x, y) >> 24); }
    int green(int x, int y) const { return static_cast<int>((at(x, y) >> 8) & 0xFF); }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
};

// The ink in a rectangle of pixels (alpha summed, or green above a background), and where it
// lies, with pixel centres at whole numbers.
struct Ink {
    double amount = 0.0, x = 0.0, y = 0.0;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;   // the pixels that hold any
};

template <typename Value>
Ink inkIn(const Image& image, int x0, int y0, int x1, int y1, Value value) {
    Ink ink;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height()); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x) {
            const double v = value(x, y);
            if (v <= 0.0) {
                continue;
            }
            ink.amount += v;
            ink.x += v * x;
            ink.y += v * y;
            ink.left = std::min(ink.left, static_cast<double>(x));
            ink.right = std::max(ink.right, static_cast<double>(x));
            ink.top = std::min(ink.top, static_cast<double>(y));
            ink.bottom = std::max(ink.bottom, static_cast<double>(y));
        }
    }
    if (ink.amount > 0.0) {
        ink.x /= ink.amount;
        ink.y /= ink.amount;
    }
    return ink;
}

Ink alphaInk(const Image& image) {
    return inkIn(image, 0, 0, image.width(), image.height(),
                 [&](int x, int y) { return image.alpha(x, y); });
}

TEST(CanvasCairo, DiscsPutTheirInkWhereCairoPutsItsEllipses) {
    using namespace discgrid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image reference(side, side), blended(side, side);
        for (Image* image : {&reference, &blended}) {
            Canvas& g = *image->g;
            g.scaleTransform(c.scale, c.scale);
            g.setQuality(Quality::antiAlias);
            g.fillRect({-2.0f, -2.0f, side / c.scale + 4.0f, side / c.scale + 4.0f},
                       solidBrush(background));
            if (c.clipped) {
                g.setClip(clip);
            }
            const std::vector<Disc> discs = someDiscs();
            if (image == &reference) {
                for (const Disc& d : discs) {
                    g.fillEllipse(
                        {d.cx - d.diameter / 2, d.cy - d.diameter / 2, d.diameter, d.diameter},
                        solidBrush(d.colour));
                }
            } else {
                g.fillDiscs(discs.data(), static_cast<int>(discs.size()));
            }
            EXPECT_EQ(g.lastStatus, 0);
        }
        int index = 0;
        for (const Disc& d : someDiscs()) {
            SCOPED_TRACE(index++);
            const float cx = c.scale * d.cx, cy = c.scale * d.cy, r = c.scale * d.diameter / 2;
            const float cellX = c.scale * pitch * std::floor(d.cx / pitch),
                        cellY = c.scale * pitch * std::floor(d.cy / pitch);
            const int x0 = static_cast<int>(std::ceil(cellX)),
                      y0 = static_cast<int>(std::ceil(cellY));
            const int x1 = static_cast<int>(cellX + c.scale * pitch),
                      y1 = static_cast<int>(cellY + c.scale * pitch);
            auto green = [](const Image& image) {
                return [&image](int x, int y) {
                    return image.green(x, y) - static_cast<int>((background >> 8) & 0xFF);
                };
            };
            const Ink got = inkIn(blended, x0, y0, x1, y1, green(blended));
            const Ink ellipse = inkIn(reference, x0, y0, x1, y1, green(reference));
            if (c.clipped && d.cx > clip.w) {
                EXPECT_EQ(got.amount, 0.0) << "cut by the clip";
                EXPECT_EQ(ellipse.amount, 0.0);
                continue;
            }
            const double circle = circleInk(d, r);
            EXPECT_NEAR(got.amount, circle, 0.12 * circle + greenAbove(d.colour) / 4)
                << "the ink of the circle";
            EXPECT_NEAR(ellipse.amount, circle, 0.12 * circle + greenAbove(d.colour) / 4)
                << "cairo's ellipse";
            // Pixel centres at whole numbers, as GDI+ has them.
            EXPECT_NEAR(got.x, cx, 0.2);
            EXPECT_NEAR(got.y, cy, 0.2);
            EXPECT_NEAR(got.x, ellipse.x, 0.2) << "where cairo fills the ellipse";
            EXPECT_NEAR(got.y, ellipse.y, 0.2);
        }
    }
}

TEST(CanvasCairo, LinesAndFillsSitOnGdiplusPixelCentres) {
    struct Case {
        const char* name;
        Quality quality;
        std::vector<int> rowAlpha;   // rows 8..11 after a 1-unit line on y = 10
    };
    const Case cases[] = {
        {"antialiased: centres on whole numbers", Quality::antiAlias, {0, 0, 255, 0}},
        {"high quality: centres on halves", Quality::highQuality, {0, 128, 128, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image(20, 20);
        image.g->setQuality(c.quality);
        image.g->strokeLine({2.0f, 10.0f}, {18.0f, 10.0f}, solidPen(0xFFFFFFFF, 1.0f));
        for (int row = 8; row < 12; ++row) {
            EXPECT_NEAR(image.alpha(10, row), c.rowAlpha[static_cast<std::size_t>(row - 8)], 2)
                << "row " << row;
        }
    }
    // A rectangle filled through the pixel blender covers what the same rectangle filled as a
    // path through cairo covers, with edges anywhere and at the compact scale.
    Image blended(40, 40), path(40, 40);
    for (Image* image : {&blended, &path}) {
        image->g->scaleTransform(0.8f, 0.8f);
        image->g->setQuality(Quality::antiAlias);
        const RectF r{3.3f, 4.6f, 20.45f, 11.2f};
        if (image == &blended) {
            image->g->fillRect(r, solidBrush(0xC06EC4E8));
        } else {
            Path p;
            p.addRect(r);
            image->g->fillPath(p, solidBrush(0xC06EC4E8));
        }
    }
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_NEAR(blended.alpha(x, y), path.alpha(x, y), 2) << x << ", " << y;
        }
    }
}

TEST(CanvasCairo, ArcsRunClockwiseInDegreesOnTheEllipse) {
    struct Case {
        const char* name;
        RectF box;
        float start, sweep;
        PointF inked, bare;
    };
    // In the 80 x 40 box the point at 135 degrees as GDI+ measures it: where the ray at
    // 135 degrees meets the ellipse, r = 1 / sqrt(cos^2 / 40^2 + sin^2 / 20^2) = 25.3.
    const Case cases[] = {
        {"a quarter from the x axis turns down",
         {30, 30, 40, 40},
         0,
         90,
         {64.1f, 64.1f},
         {64.1f, 35.9f}},
        {"a negative sweep turns up", {30, 30, 40, 40}, 0, -90, {64.1f, 35.9f}, {64.1f, 64.1f}},
        {"on an ellipse the angle is the ray's",
         {10, 30, 80, 40},
         125,
         20,
         {32.1f, 67.9f},
         {13.0f, 55.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image(100, 100);
        image.g->setQuality(Quality::antiAlias);
        image.g->strokeArc(c.box, c.start, c.sweep, solidPen(0xFFFFFFFF, 2.0f));
        auto alphaNear = [&](PointF p) {
            int most = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    most = std::max(most, image.alpha(static_cast<int>(std::lround(p.x)) + dx,
                                                      static_cast<int>(std::lround(p.y)) + dy));
                }
            }
            return most;
        };
        EXPECT_GT(alphaNear(c.inked), 200);
        EXPECT_EQ(alphaNear(c.bare), 0);
    }
}

TEST(CanvasCairo, DashesAndDotsFollowThePensWidth) {
    struct Case {
        const char* name;
        DashStyle dash;
        int on, off;
    };
    for (const Case c : {Case{"dash: three widths on, one off", DashStyle::dash, 6, 2},
                         Case{"dot: one on, one off", DashStyle::dot, 2, 2}}) {
        SCOPED_TRACE(c.name);
        Image image(60, 10);
        image.g->setQuality(Quality::highQuality);   // pixel edges on whole numbers
        image.g->strokeLine({0.0f, 5.0f}, {60.0f, 5.0f}, solidPen(0xFFFFFFFF, 2.0f, c.dash));
        for (int x = 0; x < 48; ++x) {
            const bool lit = x % (c.on + c.off) < c.on;
            EXPECT_EQ(image.alpha(x, 5), lit ? 255 : 0) << "x " << x;
        }
    }
}

TEST(CanvasCairo, PathGradientsFadeFromTheCentreToTheOutline) {
    // Green at the centre to transparent black at the outline, over nothing: the colour keeps
    // its hue while it fades (as the console's pictures on Windows show the glow), so half
    // way out the premultiplied green is a half.
    Image ellipse(101, 61), box(101, 61);
    Path round;
    round.addEllipse({0.0f, 0.0f, 100.0f, 60.0f});
    ellipse.g->setQuality(Quality::highQuality);
    ellipse.g->fillPath(round, pathGradientBrush(0xFF00FF00, 0x00000000));
    EXPECT_NEAR(ellipse.green(50, 30), 255, 10) << "the centre";
    EXPECT_NEAR(ellipse.green(75, 30), 128, 10) << "half way along x";
    EXPECT_NEAR(ellipse.green(50, 15), 128, 10) << "half way along y";
    EXPECT_LE(ellipse.green(98, 30), 12) << "at the outline";
    EXPECT_EQ(ellipse.alpha(2, 2), 0) << "outside the ellipse";

    box.g->setQuality(Quality::highQuality);
    box.g->fillRect({0.0f, 0.0f, 100.0f, 60.0f}, pathGradientBrush(0xFF00FF00, 0x00000000));
    EXPECT_NEAR(box.green(50, 30), 255, 12) << "the centre";
    EXPECT_NEAR(box.green(75, 30), 128, 12) << "half way to a side";
    EXPECT_NEAR(box.green(75, 45), 128, 12) << "half way to a corner";
    EXPECT_LE(box.green(1, 1), 12) << "a corner";
}

TEST(CanvasCairo, BitmapsDrawWithTheirFilters) {
    Image image(40, 20);
    std::unique_ptr<CanvasBitmap> bitmap = image.g->makeBitmap(4, 4);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width(), 4);
    bitmap->canvas().setQuality(Quality::highQuality);   // pixel edges on whole numbers
    bitmap->canvas().fillRect({0.0f, 0.0f, 2.0f, 4.0f},
                              solidBrush(0xFFFFFFFF));   // left half white
    image.g->drawBitmap(*bitmap, {2.0f, 2.0f, 4.0f, 4.0f}, Interpolation::highQualityBicubic);
    image.g->drawBitmap(*bitmap, {10.0f, 2.0f, 8.0f, 8.0f}, Interpolation::nearestNeighbour);
    image.g->drawBitmap(*bitmap, {20.0f, 2.0f, 16.0f, 8.0f}, Interpolation::bilinear);
    EXPECT_EQ(image.at(2, 2), 0xFFFFFFFFu) << "its own size on whole pixels: exactly its pixels";
    EXPECT_EQ(image.at(3, 5), 0xFFFFFFFFu);
    EXPECT_EQ(image.alpha(4, 2), 0);
    EXPECT_EQ(image.alpha(1, 2), 0) << "nothing beside it";
    for (int x = 10; x < 18; ++x) {
        EXPECT_EQ(image.alpha(x, 5), x < 14 ? 255 : 0) << "nearest: whole blocks, x " << x;
    }
    EXPECT_GT(image.alpha(28, 5), 20) << "bilinear: a ramp where the halves meet";
    EXPECT_LT(image.alpha(28, 5), 235);
    EXPECT_EQ(image.alpha(22, 5), 255);
    EXPECT_EQ(image.g->lastStatus, 0);
}

TEST(CanvasCairo, SavedStatesBringBackTransformAndClip) {
    Image image(40, 40);
    Canvas& g = *image.g;
    const unsigned outer = g.save();
    g.scaleTransform(2.0f, 2.0f);
    g.setClip({0.0f, 0.0f, 5.0f, 5.0f});
    g.save();
    g.setClip({0.0f, 0.0f, 1.0f, 1.0f});
    g.restore(outer);   // back past the inner state too
    g.fillRect({0.0f, 0.0f, 40.0f, 40.0f}, solidBrush(0x80FFFFFF));
    Path p;
    p.addRect({20.0f, 20.0f, 10.0f, 10.0f});
    g.fillPath(p, solidBrush(0xFFFFFFFF));
    EXPECT_EQ(image.alpha(25, 25), 0xFF) << "unscaled again";
    EXPECT_EQ(image.alpha(35, 35), 0x80);
    EXPECT_EQ(image.alpha(5, 30), 0x80);
    EXPECT_EQ(image.alpha(35, 5), 0x80);
    EXPECT_EQ(g.lastStatus, 0);
}

// On a surface whose pixels it cannot reach (a window's, here a recording played back onto an
// image), the canvas draws discs, boxes and rectangles through cairo: the same ink in the
// same places as blended into an image's pixels.
TEST(CanvasCairo, WithoutPixelsItDrawsTheSameThroughCairo) {
    auto draw = [](Canvas& g) {
        g.scaleTransform(0.8f, 0.8f);
        g.setQuality(Quality::antiAlias);
        g.fillRect({2.0f, 2.0f, 60.0f, 30.0f},
                   linearBrush({2.0f, 0.0f}, 0xFF103050, {62.0f, 0.0f}, 0xFF305010));
        const Disc discs[] = {{20.0f, 50.0f, 6.0f, 0xC06EC4E8}, {40.5f, 52.3f, 3.0f, 0x80E2BC7A}};
        g.fillDiscs(discs, 2);
        const Box boxes[] = {{{5.3f, 60.0f, 13.65f, 10.0f}, 0xFF6EC4E8},
                             {{21.0f, 60.0f, 13.65f, 10.0f}, 0xFF131A26}};
        g.fillBoxes(boxes, 2);
    };
    Image direct(80, 80);
    draw(*direct.g);
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    {
        std::unique_ptr<Canvas> g = canvasOnSurface(recording);
        ASSERT_TRUE(g);
        draw(*g);
        EXPECT_EQ(g->lastStatus, 0);
    }
    Image replayed(80, 80);
    cairo_t* cr = cairo_create(replayed.surface);
    cairo_set_source_surface(cr, recording, 0.0, 0.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(recording);
    int worst = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = static_cast<int>((direct.at(x, y) >> shift) & 0xFF);
                const int b = static_cast<int>((replayed.at(x, y) >> shift) & 0xFF);
                worst = std::max(worst, std::abs(a - b));
            }
        }
    }
    EXPECT_LE(worst, 16) << "antialiased edges may differ a little, nothing more";
    const Ink a = alphaInk(direct), b = alphaInk(replayed);
    EXPECT_NEAR(a.amount, b.amount, 0.01 * a.amount);
    EXPECT_NEAR(a.x, b.x, 0.05);
    EXPECT_NEAR(a.y, b.y, 0.05);
}

// Text drawn in white on a transparent image: its ink's extent.
Ink textInk(const Font& font, std::u16string_view text, RectF box, TextFormat format, int w = 300,
            int h = 60) {
    Image image(w, h);
    image.g->setQuality(Quality::antiAlias);
    image.g->drawText(text, font, box, format, solidBrush(0xFFFFFFFF));
    EXPECT_EQ(image.g->lastStatus, 0);
    return alphaInk(image);
}

TEST(CanvasCairo, TextSitsInItsBoxOrAroundItsPoint) {
    const Font font = uiFont(12.0f, true);
    const float margin = 12.0f / 6.0f;   // GDI+ keeps a sixth of the em free at each end
    constexpr TextAlign start = TextAlign::start, centre = TextAlign::centre, end = TextAlign::end;
    struct Case {
        const char* name;
        RectF box;
        TextFormat format;
        float left, right, middleX, middleY;   // -1: not checked
    };
    const Case cases[] = {
        {"start of the box, after the margin",
         {20, 10, 200, 30},
         {start, centre, false, false},
         20 + margin,
         -1,
         -1,
         25},
        {"end of the box, before the margin",
         {20, 10, 200, 30},
         {end, end, false, false},
         -1,
         220 - margin,
         -1,
         -1},
        {"centred in the box", {20, 10, 200, 30}, {centre, centre, true, true}, -1, -1, 120, 25},
        {"centred around a point",
         {150, 30, 0, 0},
         {centre, centre, false, false},
         -1,
         -1,
         150,
         30},
        {"from a point", {40, 20, 0, 0}, {}, 40 + margin, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ink ink = textInk(font, u"MONO SPREAD", c.box, c.format);
        ASSERT_GT(ink.amount, 1000.0);
        if (c.left >= 0) {
            EXPECT_NEAR(ink.left, c.left, 1.6);
        }
        if (c.right >= 0) {
            EXPECT_NEAR(ink.right + 1.0, c.right, 1.6);
        }
        if (c.middleX >= 0) {
            EXPECT_NEAR((ink.left + ink.right + 1.0) / 2.0, c.middleX, 1.0);
        }
        if (c.middleY >= 0) {
            EXPECT_NEAR((ink.top + ink.bottom + 1.0) / 2.0, c.middleY, 2.0)
                << "capitals centred on the line";
        }
        if (c.format.vertical == end) {
            EXPECT_LE(ink.bottom, 40.0);
            EXPECT_GT(ink.top, 20.0) << "at the bottom of the box";
        }
    }
}

TEST(CanvasCairo, TextIsMeasuredTrimmedAndNeverMissing) {
    Image image(10, 10);
    const Font font = uiFont(10.0f);
    const RectF point{5.0f, 5.0f, 0.0f, 0.0f};
    const RectF shortText = image.g->measureText(u"GAIN", font, point, {});
    const RectF longText = image.g->measureText(u"GAIN GAIN GAIN", font, point, {});
    EXPECT_GT(longText.w, 3.0f * shortText.w - 4.0f * 10.0f / 6.0f);
    EXPECT_NEAR(shortText.x, 5.0f, 0.01f);
    EXPECT_GT(shortText.h, 10.0f) << "a line's height, more than the em";
    EXPECT_LT(shortText.h, 16.0f);

    // Too long for its box on one line: trimmed with an ellipsis, inside the box.
    const std::u16string text = u"HOST SHIELD TRIPPED \u2014 AUDIO AUTO-BYPASSED";
    const RectF narrow{10.0f, 10.0f, 120.0f, 20.0f};
    const Ink trimmed = textInk(uiFont(12.0f, true), text, narrow,
                                {TextAlign::centre, TextAlign::centre, true, true});
    EXPECT_GE(trimmed.left, narrow.x);
    EXPECT_LE(trimmed.right, narrow.x + narrow.w);
    EXPECT_GT(trimmed.right - trimmed.left, 80.0) << "most of the box filled";
    const Ink cut = textInk(uiFont(12.0f, true), text, narrow,
                            {TextAlign::start, TextAlign::centre, true, false});
    EXPECT_LE(cut.right, narrow.x + narrow.w) << "cut at the box without trimming";

    // A family the machine does not have still shows its text in a fallback family.
    const Ink fallback = textInk({u"No Such Family 9", 12.0f, false}, u"0 dB", {10, 10, 0, 0}, {});
    EXPECT_GT(fallback.amount, 1000.0);
}

}   // namespace

namespace {

// The family fontconfig gives for the console's family list, regular and bold.
std::string resolvedFamily(bool bold) {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* wanted = pango_font_description_new();
    pango_font_description_set_family(wanted, fontFamilyList(uiFont(10.0f).family).c_str());
    pango_font_description_set_absolute_size(wanted, 10.0 * PANGO_SCALE);
    pango_font_description_set_weight(wanted, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    std::string family;
    if (PangoFont* font = pango_font_map_load_font(map, context, wanted)) {
        PangoFontDescription* got = pango_font_describe(font);
        family = pango_font_description_get_family(got);
        EXPECT_EQ(pango_font_description_get_weight(got),
                  bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_free(got);
        g_object_unref(font);
    }
    pango_font_description_free(wanted);
    g_object_unref(context);
    g_object_unref(map);
    return family;
}

// Where the design face is missing, the console's text is set in Open Sans (the install script
// brings it), never in whatever fontconfig gives for an unknown family.
TEST(CanvasCairo, TheConsolesFamilyResolvesToTheDesignFaceOrOpenSans) {
    for (const bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        const std::string family = resolvedFamily(bold);
        EXPECT_TRUE(family == "Segoe UI" || family == "Open Sans") << family;
    }
}

}   // namespace
