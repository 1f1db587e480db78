#include "canvas/canvas_cairo.h"
#include "canvas/cairo/text_layouts.h"
#include "canvas/pixel_blender.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

double channel(Argb colour, int shift) {
    return static_cast<double>((colour >> shift) & 0xFFu) / 255.0;
}

void setSourceColour(cairo_t* cr, Argb colour) {
    cairo_set_source_rgba(cr, channel(colour, 16), channel(colour, 8), channel(colour, 0),
                          channel(colour, 24));
}

// A gradient's stops. GDI+ (as the console's pictures on Windows show it) blends the two
// colours weighted by their alpha, so a glow fading to transparent black keeps its hue;
// cairo blends the stops' straight colours. Where alpha and colour both change, stops of
// GDI+'s blend along the way give cairo the same curve.
void addGradientStops(cairo_pattern_t* pattern, Argb from, Argb to) {
    const bool alphaAndColourChange =
        (from >> 24) != (to >> 24) && (from & 0xFFFFFFu) != (to & 0xFFFFFFu);
    const int steps = alphaAndColourChange ? 8 : 1;
    const double a0 = channel(from, 24), a1 = channel(to, 24);
    for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        const double a = a0 + (a1 - a0) * t;
        double c[3];
        for (int i = 0; i < 3; ++i) {
            const int shift = 16 - 8 * i;   // R, G, B
            const double weighted =
                channel(from, shift) * a0 * (1.0 - t) + channel(to, shift) * a1 * t;
            c[i] = a > 0.0 ? weighted / a : channel(a0 > 0.0 ? from : to, shift);
        }
        cairo_pattern_add_color_stop_rgba(pattern, t, c[0], c[1], c[2], a);
    }
}

// What a saved state holds beside cairo's own (matrix, clip, antialias): the scale, the pixel
// centres and the clip as the pixel blender needs them.
struct DrawState {
    double sx = 1.0, sy = 1.0;
    // GDI+ puts pixel centres on whole numbers until a high-quality offset moves them by half
    // a pixel; cairo's are always at halves. Paths are moved by this much in device pixels so
    // a 1-unit line on a whole number covers one row, as it does on Windows.
    double offset = 0.5;
    bool clipped = false;
    PixelBox clip{0, 0, 0, 0};   // device pixels, while clipped
};

class CairoBitmap;

class CairoCanvas final : public Canvas {
public:
    CairoCanvas(cairo_t* context, cairo_surface_t* target)
        : cr(context), surface(target), texts(textLayoutsOf(target)) {
        if (texts == nullptr) {   // a surface that cannot keep them: this canvas's own
            ownTexts = std::make_unique<TextLayouts>();
            texts = ownTexts.get();
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);   // GDI+'s alternate fill mode
        if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
            const cairo_format_t format = cairo_image_surface_get_format(target);
            if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) {
                cairo_surface_flush(target);
                pixels.row0 = cairo_image_surface_get_data(target);
                pixels.stride = cairo_image_surface_get_stride(target);
                pixels.width = cairo_image_surface_get_width(target);
                pixels.height = cairo_image_surface_get_height(target);
            }
        }
        applyMatrix();
    }
    ~CairoCanvas() override { cairo_destroy(cr); }
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    void fillPath(const Path& path, const Brush& brush) override {
        if (buildPath(path) && setSource(brush, &path)) {
            cairo_fill(cr);
        }
        finish();
    }
    void strokePath(const Path& path, const Pen& pen) override {
        if (buildPath(path)) {
            stroke(pen);
        }
        finish();
    }
    // Solid and linear fills of rectangles go through the pixel blender, as on Windows.
    void fillRect(const RectF& r, const Brush& brush) override {
        PixelBox box{};
        if (brush.kind == FillKind::pathGradient || !readyForPixels(box)) {
            Path path;
            path.addRect(r);
            fillPath(path, brush);
            return;
        }
        const float sx = static_cast<float>(now.sx), sy = static_cast<float>(now.sy);
        const float xa = sx * r.x, xb = sx * (r.x + r.w), ya = sy * r.y, yb = sy * (r.y + r.h);
        const float left = std::min(xa, xb), top = std::min(ya, yb), right = std::max(xa, xb),
                    bottom = std::max(ya, yb);
        if (brush.kind == FillKind::solid) {
            const Argb colour = brush.fromColour;
            blendBox(
                pixels, box, left, top, right, bottom, centreOffset(),
                [colour](float, float) { return colour; }, Varies::nowhere);
        } else {
            const Varies varies = brush.from.y == brush.to.y   ? Varies::acrossOnly
                                  : brush.from.x == brush.to.x ? Varies::downOnly
                                                               : Varies::perPixel;
            blendBox(
                pixels, box, left, top, right, bottom, centreOffset(),
                [&brush, sx, sy](float x, float y) { return gradientAt(brush, x / sx, y / sy); },
                varies);
        }
        pixelsWritten(box);
    }
    void strokeRect(const RectF& r, const Pen& pen) override {
        cairo_new_path(cr);
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        stroke(pen);
        finish();
    }
    void fillEllipse(const RectF& r, const Brush& brush) override {
        Path path;
        path.addEllipse(r);
        fillPath(path, brush);
    }
    void strokeEllipse(const RectF& r, const Pen& pen) override {
        Path path;
        path.addEllipse(r);
        strokePath(path, pen);
    }
    void strokeLine(PointF from, PointF to, const Pen& pen) override {
        cairo_new_path(cr);
        cairo_move_to(cr, from.x, from.y);
        cairo_line_to(cr, to.x, to.y);
        stroke(pen);
        finish();
    }
    void strokeArc(const RectF& r, float startDeg, float sweepDeg, const Pen& pen) override {
        Path path;
        path.addArc(r, startDeg, sweepDeg);
        strokePath(path, pen);
    }

    // Blended straight into the image's pixels, the same discs the GDI+ canvas draws.
    void fillDiscs(const Disc* discs, int count) override {
        PixelBox box{};
        if (!readyForPixels(box)) {
            for (int i = 0; i < count; ++i) {
                const Disc& d = discs[i];
                fillEllipse(
                    {d.cx - d.diameter / 2.0f, d.cy - d.diameter / 2.0f, d.diameter, d.diameter},
                    solidBrush(d.colour));
            }
            return;
        }
        const float sx = static_cast<float>(now.sx), sy = static_cast<float>(now.sy);
        for (int i = 0; i < count; ++i) {
            const Disc& d = discs[i];
            blendDisc(pixels, box, sx * d.cx, sy * d.cy, std::fabs(sx) * d.diameter / 2.0f,
                      std::fabs(sy) * d.diameter / 2.0f, d.colour, centreOffset());
        }
        pixelsWritten(box);
    }
    void fillBoxes(const Box* boxes, int count) override {
        PixelBox box{};
        if (!readyForPixels(box)) {
            for (int i = 0; i < count; ++i) {
                fillRect(boxes[i].r, solidBrush(boxes[i].colour));
            }
            return;
        }
        const float sx = static_cast<float>(now.sx), sy = static_cast<float>(now.sy);
        for (int i = 0; i < count; ++i) {
            const RectF& r = boxes[i].r;
            const float xa = sx * r.x, xb = sx * (r.x + r.w), ya = sy * r.y, yb = sy * (r.y + r.h);
            const Argb colour = boxes[i].colour;
            blendBox(
                pixels, box, std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb),
                centreOffset(), [colour](float, float) { return colour; }, Varies::nowhere);
        }
        pixelsWritten(box);
    }

    void drawText(std::u16string_view text, const Font& designFont, const RectF& box,
                  const TextFormat& format, const Brush& brush) override {
        if (text.empty() || brush.kind == FillKind::pathGradient) {
            return;
        }
        const Font font = legibleFont(designFont, static_cast<float>(now.sy));
        applyMatrix(0.0);   // glyphs sit where GDI+ puts them, on the design grid
        const LaidOut* laid =
            texts->layout(texts->contextFor(cr, now.sx, now.sy), text, font, box, format);
        const Placed p = place(*laid, font, box, format);
        // GDI+ cuts a text to its layout box; only a text that reaches out of it needs the clip.
        const double inkLeft = p.x + pangoUnits(laid->ink.x),
                     inkTop = p.y + pangoUnits(laid->ink.y);
        const double inkRight = inkLeft + pangoUnits(laid->ink.width),
                     inkBottom = inkTop + pangoUnits(laid->ink.height);
        const double bx = box.x, by = box.y, bw = box.w, bh = box.h;
        const bool cut = bw > 0.0 && bh > 0.0 &&
                         (inkLeft < bx || inkTop < by || inkRight > bx + bw || inkBottom > by + bh);
        if (cut) {
            cairo_save(cr);
            cairo_rectangle(cr, box.x, box.y, box.w, box.h);
            cairo_clip(cr);
        }
        if (setSource(brush, nullptr)) {
            cairo_move_to(cr, p.x, p.y);
            pango_cairo_show_layout(cr, laid->layout);
        }
        if (cut) {
            cairo_restore(cr);
        }
        cairo_new_path(cr);
        applyMatrix();
        finish();
    }
    RectF measureText(std::u16string_view text, const Font& designFont, const RectF& box,
                      const TextFormat& format) override {
        if (text.empty()) {
            return {box.x, box.y, 0.0f, 0.0f};
        }
        const Font font = legibleFont(designFont, static_cast<float>(now.sy));
        applyMatrix(0.0);
        const LaidOut* laid =
            texts->layout(texts->contextFor(cr, now.sx, now.sy), text, font, box, format);
        const Placed p = place(*laid, font, box, format);
        applyMatrix();
        const double margin = TextLayouts::marginOf(font);
        return {static_cast<float>(p.x + pangoUnits(laid->logical.x) - margin),
                static_cast<float>(p.y + pangoUnits(laid->logical.y)),
                static_cast<float>(pangoUnits(laid->logical.width) + 2.0 * margin),
                static_cast<float>(pangoUnits(laid->logical.height))};
    }

    std::unique_ptr<CanvasBitmap> makeBitmap(int width, int height) override;
    void drawBitmap(const CanvasBitmap& bitmap, const RectF& d, Interpolation mode) override;

    void setQuality(Quality quality) override {
        if (quality == Quality::highQuality) {
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
            now.offset = 0.0;   // GDI+'s high-quality pixel offset: centres at halves, as cairo's
        } else {
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        }
        applyMatrix();
    }
    void scaleTransform(float sx, float sy) override {
        now.sx *= static_cast<double>(sx);
        now.sy *= static_cast<double>(sy);
        applyMatrix();
    }
    void setClip(const RectF& r) override {
        const double x = r.x, y = r.y, w = r.w, h = r.h;
        const double xa = now.sx * x, xb = now.sx * (x + w), ya = now.sy * y, yb = now.sy * (y + h);
        auto whole = [](double v) { return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6)); };
        // The pixels the blender may touch, as the GDI+ canvas works them out, and the clip
        // cairo cuts to: the same whole pixels, so nothing is half-cut at the edge.
        now.clip = {whole(std::floor(std::min(xa, xb))), whole(std::floor(std::min(ya, yb))),
                    whole(std::ceil(std::max(xa, xb))), whole(std::ceil(std::max(ya, yb)))};
        now.clipped = true;
        cairo_reset_clip(cr);
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, now.clip.x0, now.clip.y0, std::max(0, now.clip.x1 - now.clip.x0),
                        std::max(0, now.clip.y1 - now.clip.y0));
        cairo_clip(cr);
        applyMatrix();
        finish();
    }
    unsigned save() override {
        cairo_save(cr);
        saved.push_back(now);
        return static_cast<unsigned>(saved.size());
    }
    // Back to the state save returned, dropping any saved after it.
    void restore(unsigned state) override {
        if (state == 0 || state > saved.size()) {
            return;
        }
        while (saved.size() >= state) {
            now = saved.back();
            saved.pop_back();
            cairo_restore(cr);
        }
    }

private:
    cairo_t* cr;
    cairo_surface_t* surface;
    TextLayouts* texts;
    std::unique_ptr<TextLayouts> ownTexts;
    PixelRows pixels;   // the image's pixels, when the surface is an image of 32-bit pixels
    DrawState now;
    std::vector<DrawState> saved;

    struct Placed {
        double x, y;   // where the layout's origin goes, in design units
    };

    static double pangoUnits(int v) { return static_cast<double>(v) / PANGO_SCALE; }

    // Where GDI+ puts a text in its box: the line (with its margins) aligned in the box, or
    // around the point of a box without width or height.
    Placed place(const LaidOut& laid, const Font& font, const RectF& box,
                 const TextFormat& format) const {
        auto share = [](TextAlign a) {
            return a == TextAlign::centre ? 0.5 : a == TextAlign::end ? 1.0 : 0.0;
        };
        const double margin = TextLayouts::marginOf(font);
        const double bx = box.x, by = box.y, bw = box.w, bh = box.h;
        double x = bx + margin;
        if (!laid.wrapsToWidth) {
            const double lineWidth = pangoUnits(laid.logical.width) + 2.0 * margin;
            x = bx + (bw - lineWidth) * share(format.horizontal) + margin -
                pangoUnits(laid.logical.x);
        }
        const double height = pangoUnits(laid.logical.height);
        const double y = by + (bh - height) * share(format.vertical) - pangoUnits(laid.logical.y);
        return {x, y};
    }

    double centreOffset() const { return 0.5 - now.offset; }

    void applyMatrix() { applyMatrix(now.offset); }
    void applyMatrix(double offset) {
        cairo_matrix_t m;
        cairo_matrix_init(&m, now.sx, 0.0, 0.0, now.sy, offset, offset);
        cairo_set_matrix(cr, &m);
    }

    void finish() {
        if (const cairo_status_t s = cairo_status(cr); s != CAIRO_STATUS_SUCCESS) {
            lastStatus = static_cast<int>(s);
        }
    }

    // Whether the pixels can be written straight, and the box they may be written in; cairo
    // has finished drawing on them when it answers yes.
    bool readyForPixels(PixelBox& box) {
        if (pixels.row0 == nullptr || now.sx == 0.0 || now.sy == 0.0) {
            return false;
        }
        box = {0, 0, pixels.width, pixels.height};
        if (now.clipped) {
            box = {std::max(box.x0, now.clip.x0), std::max(box.y0, now.clip.y0),
                   std::min(box.x1, now.clip.x1), std::min(box.y1, now.clip.y1)};
        }
        if (box.x0 >= box.x1 || box.y0 >= box.y1) {
            return false;
        }
        cairo_surface_flush(surface);
        return true;
    }
    void pixelsWritten(const PixelBox& box) {
        cairo_surface_mark_dirty_rectangle(surface, box.x0, box.y0, box.x1 - box.x0,
                                           box.y1 - box.y0);
    }

    // GDI+ measures an arc's angles on the ellipse as drawn; cairo's arcs on a unit circle
    // stretched into the box take the circle's: this turns the one into the other.
    static double circleAngle(double degrees, double rx, double ry) {
        const double a = degrees * pi / 180.0;
        return rx == ry ? a : std::atan2(rx * std::sin(a), ry * std::cos(a));
    }

    void ellipseArc(double x, double y, double w, double h, double startDeg, double sweepDeg) {
        const double rx = w / 2.0, ry = h / 2.0;
        double a0 = circleAngle(startDeg, rx, ry);
        double a1 = circleAngle(startDeg + sweepDeg, rx, ry);
        if (std::fabs(sweepDeg) >= 360.0) {
            a1 = a0 + (sweepDeg > 0 ? 2.0 * pi : -2.0 * pi);
        } else if (rx != ry) {
            // The same turn as the sweep: less than a whole one, in its direction.
            while (sweepDeg > 0 && a1 < a0) {
                a1 += 2.0 * pi;
            }
            while (sweepDeg < 0 && a1 > a0) {
                a1 -= 2.0 * pi;
            }
        } else {
            a1 = a0 + sweepDeg * pi / 180.0;
        }
        cairo_matrix_t kept;
        cairo_get_matrix(cr, &kept);
        cairo_translate(cr, x + rx, y + ry);
        cairo_scale(cr, rx, ry);
        sweepDeg >= 0 ? cairo_arc(cr, 0.0, 0.0, 1.0, a0, a1)
                      : cairo_arc_negative(cr, 0.0, 0.0, 1.0, a0, a1);
        cairo_set_matrix(cr, &kept);
    }

    // The path as GDI+ builds it: lines and arcs of one figure join end to start, a rectangle
    // or an ellipse is a closed figure of its own, and close() closes the last figure.
    bool buildPath(const Path& path) {
        cairo_new_path(cr);
        bool figureOpen = false;
        bool any = false;
        for (int i = 0; i < path.count; ++i) {
            const Path::Element& e = path.elements[i];
            switch (e.part) {
                case Path::Part::line:
                    figureOpen ? cairo_line_to(cr, e.a, e.b) : cairo_move_to(cr, e.a, e.b);
                    cairo_line_to(cr, e.c, e.d);
                    figureOpen = any = true;
                    break;
                case Path::Part::arc:
                    if (e.c <= 0.0f || e.d <= 0.0f) {
                        break;   // GDI+ refuses an arc without area
                    }
                    if (!figureOpen) {
                        cairo_new_sub_path(cr);
                    }
                    ellipseArc(e.a, e.b, e.c, e.d, e.start, e.sweep);
                    figureOpen = any = true;
                    break;
                case Path::Part::rect:
                    cairo_rectangle(cr, e.a, e.b, e.c, e.d);
                    figureOpen = false;
                    any = true;
                    break;
                case Path::Part::ellipse:
                    if (e.c <= 0.0f || e.d <= 0.0f) {
                        break;
                    }
                    cairo_new_sub_path(cr);
                    ellipseArc(e.a, e.b, e.c, e.d, 0.0, 360.0);
                    cairo_close_path(cr);
                    figureOpen = false;
                    any = true;
                    break;
            }
        }
        if (path.closed && figureOpen) {
            cairo_close_path(cr);
        }
        return any;
    }

    void stroke(const Pen& pen) {
        if (!setSource(pen.brush, nullptr)) {
            cairo_new_path(cr);
            return;
        }
        cairo_set_line_width(cr, pen.width);
        cairo_set_line_cap(cr, pen.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        // GDI+'s dashes: three widths on, one off; dots one on, one off.
        const double w = std::max(pen.width, 1.0f);
        if (pen.dash == DashStyle::dash) {
            const double dashes[2] = {3.0 * w, w};
            cairo_set_dash(cr, dashes, 2, 0.0);
        } else if (pen.dash == DashStyle::dot) {
            const double dots[2] = {w, w};
            cairo_set_dash(cr, dots, 2, 0.0);
        } else {
            cairo_set_dash(cr, nullptr, 0, 0.0);
        }
        cairo_stroke(cr);
    }

    // The brush as cairo's source. A path gradient runs from the centre of the path's box to
    // its outline: a radial pattern stretched into the box for an ellipse (or any other
    // figure), four triangles from the centre to the sides for a rectangle.
    bool setSource(const Brush& brush, const Path* path) {
        switch (brush.kind) {
            case FillKind::solid: setSourceColour(cr, brush.fromColour); return true;
            case FillKind::linearGradient: {
                cairo_pattern_t* p =
                    cairo_pattern_create_linear(brush.from.x, brush.from.y, brush.to.x, brush.to.y);
                addGradientStops(p, brush.fromColour, brush.toColour);
                // GDI+'s flipped tiling: a shape ending on the gradient's end shows no seam.
                cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
                cairo_set_source(cr, p);
                cairo_pattern_destroy(p);
                return true;
            }
            case FillKind::pathGradient: {
                if (path == nullptr || path->count == 0) {
                    return false;
                }
                double x0, y0, x1, y1;
                cairo_path_extents(cr, &x0, &y0, &x1, &y1);
                const double w = x1 - x0, h = y1 - y0;
                if (w <= 0.0 || h <= 0.0) {
                    return false;
                }
                const double cx = x0 + w / 2.0, cy = y0 + h / 2.0;
                cairo_pattern_t* p = nullptr;
                if (path->count == 1 && path->elements[0].part == Path::Part::rect) {
                    p = cairo_pattern_create_mesh();
                    // A mesh blends straight colour too: a transparent end takes the other's
                    // colour, so the fade keeps its hue as GDI+'s does.
                    const Argb centre = (brush.fromColour >> 24) == 0 ? withAlpha(brush.toColour, 0)
                                                                      : brush.fromColour;
                    const Argb surround = (brush.toColour >> 24) == 0
                                              ? withAlpha(brush.fromColour, 0)
                                              : brush.toColour;
                    const double corners[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
                    for (int side = 0; side < 4; ++side) {
                        cairo_mesh_pattern_begin_patch(p);
                        cairo_mesh_pattern_move_to(p, cx, cy);
                        cairo_mesh_pattern_line_to(p, corners[side][0], corners[side][1]);
                        cairo_mesh_pattern_line_to(p, corners[side + 1][0], corners[side + 1][1]);
                        cairo_mesh_pattern_line_to(p, cx, cy);
                        const Argb c[4] = {centre, surround, surround, centre};
                        for (int k = 0; k < 4; ++k) {
                            cairo_mesh_pattern_set_corner_color_rgba(
                                p, static_cast<unsigned>(k), channel(c[k], 16), channel(c[k], 8),
                                channel(c[k], 0), channel(c[k], 24));
                        }
                        cairo_mesh_pattern_end_patch(p);
                    }
                } else {
                    p = cairo_pattern_create_radial(0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
                    addGradientStops(p, brush.fromColour, brush.toColour);
                    cairo_matrix_t m;
                    cairo_matrix_init_translate(&m, cx, cy);
                    cairo_matrix_scale(&m, w / 2.0, h / 2.0);
                    cairo_matrix_invert(&m);
                    cairo_pattern_set_matrix(p, &m);
                }
                cairo_set_source(cr, p);
                cairo_pattern_destroy(p);
                return true;
            }
        }
        return false;
    }
};

class CairoBitmap final : public CanvasBitmap {
public:
    CairoBitmap(cairo_surface_t* s, std::unique_ptr<Canvas> c) : image(s), surface(std::move(c)) {}
    ~CairoBitmap() override {
        surface.reset();   // the canvas goes before the image it draws on
        cairo_surface_destroy(image);
    }
    CairoBitmap(const CairoBitmap&) = delete;
    CairoBitmap& operator=(const CairoBitmap&) = delete;
    int width() const override { return cairo_image_surface_get_width(image); }
    int height() const override { return cairo_image_surface_get_height(image); }
    Canvas& canvas() override { return *surface; }
    cairo_surface_t* pixels() const { return image; }

private:
    cairo_surface_t* image;
    std::unique_ptr<Canvas> surface;
};

std::unique_ptr<CanvasBitmap> CairoCanvas::makeBitmap(int width, int height) {
    if (width < 1 || height < 1) {
        return nullptr;
    }
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);   // cleared
    std::unique_ptr<Canvas> c = canvasOnSurface(image);
    if (!c) {
        lastStatus = static_cast<int>(cairo_surface_status(image));
        cairo_surface_destroy(image);
        return nullptr;
    }
    return std::make_unique<CairoBitmap>(image, std::move(c));
}

void CairoCanvas::drawBitmap(const CanvasBitmap& bitmap, const RectF& d, Interpolation mode) {
    const auto* source = dynamic_cast<const CairoBitmap*>(&bitmap);
    if (source == nullptr || d.w == 0.0f || d.h == 0.0f) {
        return;
    }
    cairo_surface_flush(source->pixels());
    // A bitmap drawn on whole pixels at its own size covers exactly those pixels, as GDI+
    // draws images: no half-pixel offset here.
    applyMatrix(0.0);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(source->pixels());
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, source->width() / static_cast<double>(d.w),
                            source->height() / static_cast<double>(d.h));
    cairo_matrix_translate(&m, -d.x, -d.y);
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, mode == Interpolation::highQualityBicubic ? CAIRO_FILTER_BEST
                                : mode == Interpolation::bilinear         ? CAIRO_FILTER_BILINEAR
                                                                          : CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_new_path(cr);
    cairo_rectangle(cr, d.x, d.y, d.w, d.h);
    cairo_fill(cr);
    applyMatrix();
    finish();
}

}   // namespace

std::unique_ptr<Canvas> canvasOnSurface(cairo_surface_t* surface) {
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return nullptr;
    }
    return std::make_unique<CairoCanvas>(cr, surface);
}
