/*
 * Draws the portable canvas's shapes, text and bitmaps through the flat GDI+ calls. A shape or
 * text call turns its path, brush, pen, font or format into short-lived GDI+ objects, draws with
 * them and releases them on return; only the font family is kept between calls. Failed calls that
 * pass through check() leave their status in lastStatus, and drawing goes on without an exception.
 * startDrawing comes before the first canvas, and stopDrawing after the last canvas and bitmap are
 * gone, since their destructors still call GDI+.
 */
#include "editor/canvas_gdiplus.h"
#include "plugin/editor_link.h"

#include <windows.h>

#include <gdiplus.h>

#include <string_view>

namespace gp = Gdiplus;
namespace flat = Gdiplus::DllExports;

namespace {

// Owns one GDI+ object and deletes it with the matching call.
template <typename T, gp::GpStatus(WINGDIPAPI* Delete)(T*)>
struct Owned {
    T* object = nullptr;
    Owned() = default;
    // A copy would delete the same GDI+ object a second time.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (object != nullptr) {
            Delete(object);
        }
    }
    // For the creation calls, which write the new object through this pointer. What was held
    // before is not deleted, so a caller that reuses the holder deletes it first, as makeFont
    // does.
    T** out() { return &object; }
};
using OwnedBrush = Owned<gp::GpBrush, flat::GdipDeleteBrush>;
using OwnedPen = Owned<gp::GpPen, flat::GdipDeletePen>;
using OwnedPath = Owned<gp::GpPath, flat::GdipDeletePath>;
using OwnedFont = Owned<gp::GpFont, flat::GdipDeleteFont>;
using OwnedFamily = Owned<gp::GpFontFamily, flat::GdipDeleteFontFamily>;
using OwnedFormat = Owned<gp::GpStringFormat, flat::GdipDeleteStringFormat>;

// WCHAR is 16 bits wide on Windows, so the UTF-16 units are read as they stand and nothing is
// converted.
const WCHAR* wide(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }

class GdiplusCanvas final : public Canvas {
public:
    // The canvas takes over the graphics object and deletes it in its destructor.
    explicit GdiplusCanvas(gp::GpGraphics* graphics) : g(graphics) {}
    ~GdiplusCanvas() override {
        if (g != nullptr) {
            flat::GdipDeleteGraphics(g);
        }
    }
    GdiplusCanvas(const GdiplusCanvas&) = delete;
    GdiplusCanvas& operator=(const GdiplusCanvas&) = delete;

    void fillPath(const Path& path, const Brush& brush) override {
        OwnedPath p;
        // The path comes before the brush because a path gradient is built from it.
        if (!makePath(path, p)) {
            return;
        }
        OwnedBrush b;
        if (makeBrush(brush, b, p.object)) {
            check(flat::GdipFillPath(g, b.object, p.object));
        }
    }
    void strokePath(const Path& path, const Pen& pen) override {
        OwnedPath p;
        OwnedPen q;
        if (makePath(path, p) && makePen(pen, q)) {
            check(flat::GdipDrawPath(g, q.object, p.object));
        }
    }
    void fillRect(const RectF& r, const Brush& brush) override { fillBox(Path::Part::rect, r, brush); }
    void strokeRect(const RectF& r, const Pen& pen) override {
        OwnedPen q;
        if (makePen(pen, q)) {
            check(flat::GdipDrawRectangle(g, q.object, r.x, r.y, r.w, r.h));
        }
    }
    void fillEllipse(const RectF& r, const Brush& brush) override { fillBox(Path::Part::ellipse, r, brush); }
    void strokeEllipse(const RectF& r, const Pen& pen) override {
        OwnedPen q;
        if (makePen(pen, q)) {
            check(flat::GdipDrawEllipse(g, q.object, r.x, r.y, r.w, r.h));
        }
    }
    void strokeLine(PointF from, PointF to, const Pen& pen) override {
        OwnedPen q;
        if (makePen(pen, q)) {
            check(flat::GdipDrawLine(g, q.object, from.x, from.y, to.x, to.y));
        }
    }
    void strokeArc(const RectF& r, float startDeg, float sweepDeg, const Pen& pen) override {
        OwnedPen q;
        if (makePen(pen, q)) {
            check(flat::GdipDrawArc(g, q.object, r.x, r.y, r.w, r.h, startDeg, sweepDeg));
        }
    }

    void drawText(std::u16string_view text, const Font& font, const RectF& layout, const TextFormat& format,
                  const Brush& brush) override {
        OwnedFont f;
        OwnedFormat s;
        OwnedBrush b;
        // Empty text is left out before any GDI+ object is made, so it draws nothing and records
        // no failure.
        if (text.empty() || !makeFont(font, f) || !makeFormat(format, s) || !makeBrush(brush, b, nullptr)) {
            return;
        }
        const gp::RectF box(layout.x, layout.y, layout.w, layout.h);
        // The length is passed along, so the text needs no terminating zero.
        check(flat::GdipDrawString(g, wide(text.data()), static_cast<INT>(text.size()), f.object, &box, s.object,
                                   b.object));
    }
    RectF measureText(std::u16string_view text, const Font& font, const RectF& layout,
                      const TextFormat& format) override {
        OwnedFont f;
        OwnedFormat s;
        if (text.empty() || !makeFont(font, f) || !makeFormat(format, s)) {
            // Empty text and failures both measure as zero width and height at the layout's
            // corner, so a caller can still place something there.
            return {layout.x, layout.y, 0.0f, 0.0f};
        }
        const gp::RectF box(layout.x, layout.y, layout.w, layout.h);
        gp::RectF bounds;
        if (!check(flat::GdipMeasureString(g, wide(text.data()), static_cast<INT>(text.size()), f.object, &box,
                                           s.object, &bounds, nullptr, nullptr))) {
            return {layout.x, layout.y, 0.0f, 0.0f};
        }
        return {bounds.X, bounds.Y, bounds.Width, bounds.Height};
    }

    std::unique_ptr<CanvasBitmap> makeBitmap(int width, int height) override;
    void drawBitmap(const CanvasBitmap& bitmap, const RectF& d, Interpolation mode) override;

    // Each branch sets two modes and leaves the others as they were. A caller that wants the
    // earlier modes back puts the change between save() and restore().
    void setQuality(Quality quality) override {
        if (quality == Quality::antiAlias) {
            check(flat::GdipSetSmoothingMode(g, gp::SmoothingModeAntiAlias));
            check(flat::GdipSetTextRenderingHint(g, gp::TextRenderingHintAntiAliasGridFit));
        } else {
            check(flat::GdipSetSmoothingMode(g, gp::SmoothingModeHighQuality));
            check(flat::GdipSetPixelOffsetMode(g, gp::PixelOffsetModeHighQuality));
        }
    }
    void scaleTransform(float sx, float sy) override {
        // Prepended, the scale acts on coordinates before the transform already set. With a shift
        // of 5 in place and a scale of 2, x = 10 lands on 2 × 10 + 5 = 25; appended, it would land
        // on 30.
        check(flat::GdipScaleWorldTransform(g, sx, sy, gp::MatrixOrderPrepend));
    }
    // The new rectangle replaces the clip instead of being cut with it, so an inner clip can reach
    // outside an outer one. It is given in world units, under the current transform.
    void setClip(const RectF& r) override { check(flat::GdipSetClipRect(g, r.x, r.y, r.w, r.h, gp::CombineModeReplace)); }
    unsigned save() override {
        gp::GraphicsState state = 0;
        check(flat::GdipSaveGraphics(g, &state));
        return state;
    }
    // Takes the value save() returned. States saved after that one are dropped with it, so pairs
    // must nest.
    void restore(unsigned state) override { check(flat::GdipRestoreGraphics(g, state)); }

    gp::GpGraphics* graphics() const { return g; }

private:
    gp::GpGraphics* g;
    OwnedFamily family;   // the last family asked for, else the generic sans-serif family
    // A pointer, not a copy: makeFont reads these characters again on its next call, so the name
    // must still exist then.
    const char16_t* familyName = nullptr;

    // A rectangle or an ellipse; a path gradient needs it as a path.
    void fillBox(Path::Part part, const RectF& r, const Brush& brush) {
        // makeBrush refuses a path gradient without a path, so the box goes through fillPath,
        // which has one to give.
        if (brush.kind == FillKind::pathGradient) {
            Path path;
            part == Path::Part::rect ? path.addRect(r) : path.addEllipse(r);
            fillPath(path, brush);
            return;
        }
        OwnedBrush b;
        if (!makeBrush(brush, b, nullptr)) {
            return;
        }
        check(part == Path::Part::rect ? flat::GdipFillRectangle(g, b.object, r.x, r.y, r.w, r.h)
                                       : flat::GdipFillEllipse(g, b.object, r.x, r.y, r.w, r.h));
    }

    // Success leaves lastStatus alone, so it holds the latest failure rather than the latest
    // result.
    bool check(gp::GpStatus status) {
        if (status != gp::Ok) {
            lastStatus = static_cast<int>(status);
            return false;
        }
        return true;
    }

    // False only when no path could be made. An element that fails is recorded and skipped, and
    // the rest are still added. With the alternate fill mode, overlapping parts cancel out: an
    // ellipse inside a larger one fills as a ring.
    bool makePath(const Path& path, OwnedPath& out) {
        if (!check(flat::GdipCreatePath(gp::FillModeAlternate, out.out()))) {
            return false;
        }
        for (int i = 0; i < path.count; ++i) {
            const Path::Element& e = path.elements[i];
            switch (e.part) {
                // For a line, the four numbers are its two end points; for the other parts they
                // are x, y, width and height. GDI+ joins a line or arc to the one before it in the
                // same open figure.
                case Path::Part::line: check(flat::GdipAddPathLine(out.object, e.a, e.b, e.c, e.d)); break;
                case Path::Part::arc:
                    check(flat::GdipAddPathArc(out.object, e.a, e.b, e.c, e.d, e.start, e.sweep));
                    break;
                case Path::Part::rect: check(flat::GdipAddPathRectangle(out.object, e.a, e.b, e.c, e.d)); break;
                case Path::Part::ellipse: check(flat::GdipAddPathEllipse(out.object, e.a, e.b, e.c, e.d)); break;
            }
        }
        if (path.closed) {
            check(flat::GdipClosePathFigure(out.object));
        }
        return true;
    }

    // A path gradient needs the path it fills.
    bool makeBrush(const Brush& brush, OwnedBrush& out, gp::GpPath* path) {
        switch (brush.kind) {
            case FillKind::solid: {
                // The creation call wants a pointer of the exact brush type, so a local takes the
                // result before it is stored as a plain brush.
                gp::GpSolidFill* fill = nullptr;
                const bool ok = check(flat::GdipCreateSolidFill(brush.fromColour, &fill));
                out.object = fill;
                return ok;
            }
            case FillKind::linearGradient: {
                const gp::PointF from(brush.from.x, brush.from.y);
                const gp::PointF to(brush.to.x, brush.to.y);
                gp::GpLineGradient* line = nullptr;
                // Flipped tiling: a shape that ends exactly on the gradient's end shows no seam of
                // the other colour there.
                const bool ok = check(flat::GdipCreateLineBrush(&from, &to, brush.fromColour, brush.toColour,
                                                                gp::WrapModeTileFlipXY, &line));
                out.object = line;
                return ok;
            }
            case FillKind::pathGradient: {
                // Text and pens pass no path, so with a path gradient they draw nothing.
                if (path == nullptr) {
                    return false;
                }
                gp::GpPathGradient* gradient = nullptr;
                if (!check(flat::GdipCreatePathGradientFromPath(path, &gradient))) {
                    return false;
                }
                // Handed to its owner before the colours are set, so it is released whatever those
                // calls return.
                out.object = gradient;
                gp::ARGB surround = brush.toColour;
                // One colour for the whole edge: the gradient runs from fromColour at the centre
                // to toColour all round.
                INT count = 1;
                check(flat::GdipSetPathGradientCenterColor(gradient, brush.fromColour));
                check(flat::GdipSetPathGradientSurroundColorsWithCount(gradient, &surround, &count));
                return true;
            }
        }
        return false;
    }

    bool makePen(const Pen& pen, OwnedPen& out) {
        if (pen.brush.kind == FillKind::solid) {
            // World units let the width follow the transform: under a scale of 2, a pen 1.5 wide
            // draws 3 pixels.
            if (!check(flat::GdipCreatePen1(pen.brush.fromColour, pen.width, gp::UnitWorld, out.out()))) {
                return false;
            }
        } else {
            // Needed only while the pen is created; it is released at the end of this block, and
            // the pen lives on.
            OwnedBrush b;
            if (!makeBrush(pen.brush, b, nullptr) ||
                !check(flat::GdipCreatePen2(b.object, pen.width, gp::UnitWorld, out.out()))) {
                return false;
            }
        }
        if (pen.roundCaps) {
            check(flat::GdipSetPenStartCap(out.object, gp::LineCapRound));
            check(flat::GdipSetPenEndCap(out.object, gp::LineCapRound));
        }
        if (pen.dash == DashStyle::dash) {
            check(flat::GdipSetPenDashStyle(out.object, gp::DashStyleDash));
        } else if (pen.dash == DashStyle::dot) {
            check(flat::GdipSetPenDashStyle(out.object, gp::DashStyleDot));
        }
        return true;
    }

    bool makeFont(const Font& font, OwnedFont& out) {
        // Compares the characters, not the pointers, so equal names at different addresses share
        // the loaded family.
        if (familyName == nullptr || std::u16string_view(familyName) != std::u16string_view(font.family)) {
            // Stored before the lookup, so a name that isn't installed is looked up once and its
            // substitute is then reused until another name is asked for.
            familyName = font.family;
            if (family.object != nullptr) {
                flat::GdipDeleteFontFamily(family.object);
                family.object = nullptr;
            }
            // Not passed to check(): a family that isn't installed is an expected case and leaves
            // lastStatus alone.
            if (flat::GdipCreateFontFamilyFromName(wide(font.family), nullptr, family.out()) != gp::Ok) {
                family.object = nullptr;
                gp::GpFontFamily* generic = nullptr;
                if (check(flat::GdipGetGenericFontFamilySansSerif(&generic))) {
                    // The generic family is shared by GDI+, so the canvas holds a clone, which it
                    // may delete like a family it loaded itself.
                    flat::GdipCloneFontFamily(generic, family.out());
                }
            }
        }
        if (family.object == nullptr) {
            return false;
        }
        const INT style = font.bold ? gp::FontStyleBold : gp::FontStyleRegular;
        return check(flat::GdipCreateFont(family.object, font.sizePx, style, gp::UnitPixel, out.out()));
    }

    // Only a format that can't be created returns false; a setting that fails is recorded and
    // keeps its default.
    bool makeFormat(const TextFormat& format, OwnedFormat& out) {
        if (!check(flat::GdipCreateStringFormat(0, LANG_NEUTRAL, out.out()))) {
            return false;
        }
        auto align = [](TextAlign a) {
            return a == TextAlign::centre ? gp::StringAlignmentCenter
                                          : (a == TextAlign::end ? gp::StringAlignmentFar : gp::StringAlignmentNear);
        };
        check(flat::GdipSetStringFormatAlign(out.object, align(format.horizontal)));
        // Line alignment is the vertical one: near is the top of the layout box and far the
        // bottom.
        check(flat::GdipSetStringFormatLineAlign(out.object, align(format.vertical)));
        if (format.noWrap) {
            check(flat::GdipSetStringFormatFlags(out.object, gp::StringFormatFlagsNoWrap));
        }
        if (format.ellipsis) {
            check(flat::GdipSetStringFormatTrimming(out.object, gp::StringTrimmingEllipsisCharacter));
        }
        return true;
    }
};

class GdiplusBitmap final : public CanvasBitmap {
public:
    // Takes over both the bitmap and the graphics drawing on it; the graphics goes straight into a
    // canvas that deletes it.
    GdiplusBitmap(gp::GpBitmap* b, int w, int h, gp::GpGraphics* g) : bitmap(b), pixelWidth(w), pixelHeight(h), surface(std::make_unique<GdiplusCanvas>(g)) {}
    ~GdiplusBitmap() override {
        // The drawing surface goes before the bitmap it draws on.
        surface.reset();
        flat::GdipDisposeImage(bitmap);
    }
    GdiplusBitmap(const GdiplusBitmap&) = delete;
    GdiplusBitmap& operator=(const GdiplusBitmap&) = delete;
    int width() const override { return pixelWidth; }
    int height() const override { return pixelHeight; }
    Canvas& canvas() override { return *surface; }
    gp::GpBitmap* image() const { return bitmap; }

private:
    gp::GpBitmap* bitmap;
    int pixelWidth;
    int pixelHeight;
    std::unique_ptr<GdiplusCanvas> surface;
};

std::unique_ptr<CanvasBitmap> GdiplusCanvas::makeBitmap(int width, int height) {
    // A size below one pixel returns null without recording a failure, so callers must be ready
    // for null.
    if (width < 1 || height < 1) {
        return nullptr;
    }
    gp::GpBitmap* bitmap = nullptr;
    // With no pixel memory passed in, GDI+ allocates its own. The format holds colours already
    // multiplied by alpha.
    if (!check(flat::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, &bitmap))) {
        return nullptr;
    }
    gp::GpGraphics* graphics = nullptr;
    if (!check(flat::GdipGetImageGraphicsContext(bitmap, &graphics))) {
        // Nothing owns the bitmap until the GdiplusBitmap below is made, so this exit disposes of
        // it by hand.
        flat::GdipDisposeImage(bitmap);
        return nullptr;
    }
    // Starts fully transparent, so whatever isn't drawn on lets the target show through.
    flat::GdipGraphicsClear(graphics, 0x00000000);
    return std::make_unique<GdiplusBitmap>(bitmap, width, height, graphics);
}

void GdiplusCanvas::drawBitmap(const CanvasBitmap& bitmap, const RectF& d, Interpolation mode) {
    // Only a bitmap of this GDI+ kind has an image to draw; another implementation's is ignored.
    const auto* source = dynamic_cast<const GdiplusBitmap*>(&bitmap);
    if (source == nullptr) {
        return;
    }
    const gp::InterpolationMode m = mode == Interpolation::highQualityBicubic ? gp::InterpolationModeHighQualityBicubic
                                    : mode == Interpolation::bilinear       ? gp::InterpolationModeBilinear
                                                                            : gp::InterpolationModeNearestNeighbor;
    check(flat::GdipSetInterpolationMode(g, m));
    // The image is stretched to d: 100 x 50 pixels drawn into 200 x 100 units come out doubled,
    // before the canvas's own transform.
    check(flat::GdipDrawImageRect(g, source->image(), d.x, d.y, d.w, d.h));
}

}  // namespace

// The token goes back to stopDrawing at the end. Zero means GDI+ did not start, and stopDrawing
// then does nothing.
std::uintptr_t startDrawing() {
    ULONG_PTR token = 0;
    gp::GdiplusStartupInput input;   // version 1, no debug callback, nothing suppressed
    if (gp::GdiplusStartup(&token, &input, nullptr) != gp::Ok) {
        return 0;
    }
    return token;
}

void stopDrawing(std::uintptr_t token) {
    if (token != 0) {
        gp::GdiplusShutdown(token);
    }
}

std::unique_ptr<Canvas> canvasOnDc(void* dc) {
    gp::GpGraphics* graphics = nullptr;
    // No canvas exists yet to record a status, so null is the only sign of failure. The canvas
    // doesn't own the DC, which must outlive it.
    if (dc == nullptr || flat::GdipCreateFromHDC(static_cast<HDC>(dc), &graphics) != gp::Ok) {
        return nullptr;
    }
    return std::make_unique<GdiplusCanvas>(graphics);
}
