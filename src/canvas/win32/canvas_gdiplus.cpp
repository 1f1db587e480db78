/*
 * Draws the Canvas operations on a device context or an off-screen bitmap through GDI+'s flat
 * functions, and writes rectangles, discs and boxes straight into memory when the context holds a
 * suitable DIB section. canvasOnDc finds those pixels once; readyForPixels then decides, before
 * direct writes, whether the current transform and clip allow them, and flushes pending drawing.
 * drawKept runs a drawing through FingerprintCanvas first, then either puts back stored pixels or
 * draws and stores them. startDrawing must come before any canvas is made, and canvases and
 * bitmaps must be gone before the last stopDrawing.
 */
#include "canvas/canvas_gdiplus.h"
#include "canvas/fingerprint_canvas.h"
#include "canvas/kept_pixels.h"
#include "canvas/pixel_blender.h"
#include "canvas/win32/font_table.h"

#include <windows.h>

#include <gdiplus.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace gp = Gdiplus;
namespace flat = Gdiplus::DllExports;

namespace {

// Owns one GDI+ object and deletes it with the matching call.
template <typename T, gp::GpStatus(WINGDIPAPI* Delete)(T*)>
struct Owned {
    T* object = nullptr;
    Owned() = default;
    // A copy would delete the same object twice.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (object != nullptr) {
            Delete(object);
        }
    }
    // For GDI+ calls that create an object into a pointer. Use it only while object is null, since
    // whatever it held before would be overwritten without being deleted.
    T** out() { return &object; }
};
using OwnedBrush = Owned<gp::GpBrush, flat::GdipDeleteBrush>;
using OwnedPen = Owned<gp::GpPen, flat::GdipDeletePen>;
using OwnedPath = Owned<gp::GpPath, flat::GdipDeletePath>;
using OwnedFormat = Owned<gp::GpStringFormat, flat::GdipDeleteStringFormat>;

// Both types are 16 bits wide on Windows. The text need not end in a zero, so callers pass its
// length along.
const WCHAR* wide(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }

// The 32-bit pixels under a device context, row 0 at the top, when the DC holds a DIB
// section and maps logical units straight to its pixels; empty otherwise.
PixelRows dibPixelsOf(HDC dc) {
    DIBSECTION dib{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns a
    // smaller size, which the comparison below turns away.
    const HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof dib, &dib) != static_cast<int>(sizeof dib) ||
        dib.dsBm.bmBits == nullptr || dib.dsBm.bmBitsPixel != 32 || dib.dsBmih.biCompression != BI_RGB) {
        return {};
    }
    // Direct writes use device coordinates as pixel indexes, so a shifted origin or another
    // mapping mode rules them out.
    POINT viewport{}, window{};
    if (GetMapMode(dc) != MM_TEXT || !GetViewportOrgEx(dc, &viewport) || !GetWindowOrgEx(dc, &window) ||
        viewport.x != 0 || viewport.y != 0 || window.x != 0 || window.y != 0) {
        return {};
    }
    RECT clip{};
    // Only the width and height can be trimmed, so the clip has to begin at the top left corner. A
    // clip of 300 x 200 on a bitmap of 400 x 300 gives rows of 300 x 200.
    if (GetClipBox(dc, &clip) == NULLREGION || clip.left != 0 || clip.top != 0) {
        return {};
    }
    PixelRows p;
    p.width = std::min<int>(dib.dsBm.bmWidth, clip.right);
    p.height = std::min<int>(std::abs(dib.dsBm.bmHeight), clip.bottom);
    p.stride = dib.dsBm.bmWidthBytes;
    // Which end of the memory row 0 is: the reported header does not say so reliably, so one
    // pixel is set through GDI and looked for, and both candidates are put back as they were.
    auto* first = static_cast<std::uint8_t*>(dib.dsBm.bmBits);
    // Counted with the bitmap's full height, not the trimmed p.height: 300 rows of 1600 bytes put
    // the last one 299 * 1600 = 478400 bytes in.
    std::uint8_t* last = first + static_cast<std::ptrdiff_t>(std::abs(dib.dsBm.bmHeight) - 1) * p.stride;
    std::uint8_t keptFirst[4], keptLast[4];
    std::copy(first, first + 4, keptFirst);
    std::copy(last, last + 4, keptLast);
    GdiFlush();
    SetPixelV(dc, 0, 0, RGB(0x5A, 0xC3, 0x3C));
    // GDI may hold the pixel back in its batch; memory shows it only after this flush.
    GdiFlush();
    // Memory order is blue, green, red, the reverse of RGB's arguments.
    const bool topDown = first[0] == 0x3C && first[1] == 0xC3 && first[2] == 0x5A;
    const bool bottomUp = last[0] == 0x3C && last[1] == 0xC3 && last[2] == 0x5A;
    std::copy(keptFirst, keptFirst + 4, first);
    std::copy(keptLast, keptLast + 4, last);
    // Neither matches when the pixel never arrived; both match when the bitmap has a single row,
    // where first and last are the same. Either way the direction is unknown and direct writing is
    // given up.
    if (topDown == bottomUp) {
        return {};
    }
    p.row0 = topDown ? first : last;
    // With the negated stride, y still counts downwards from the top row when that row is the last
    // in memory.
    p.stride = topDown ? p.stride : -p.stride;
    return p;
}

// One canvas over one GDI+ graphics. With pixels set it may bypass GDI+ for simple shapes; with
// pixels empty every operation goes through the library.
class GdiplusCanvas final : public Canvas {
public:
    // Takes over graphics and deletes it in the destructor; the pixels stay the property of the
    // DIB and must outlive the canvas.
    explicit GdiplusCanvas(gp::GpGraphics* graphics, PixelRows under = {}) : g(graphics), pixels(under) {}
    ~GdiplusCanvas() override {
        if (g != nullptr) {
            flat::GdipDeleteGraphics(g);
        }
    }
    GdiplusCanvas(const GdiplusCanvas&) = delete;
    GdiplusCanvas& operator=(const GdiplusCanvas&) = delete;

    void fillPath(const Path& path, const Brush& brush) override {
        OwnedPath p;
        if (!makePath(path, p)) {
            return;
        }
        OwnedBrush b;
        // The path is passed along because a path gradient brush is built from it.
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
    // Solid and linear fills of rectangles go straight into a DIB's pixels, as the discs do.
    void fillRect(const RectF& r, const Brush& brush) override {
        gp::REAL m[6] = {};
        PixelBox box{};
        float centreOffset = 0.0f;
        // The brush kind is tested first, so a path gradient does not cost a flush. The three
        // outputs are meaningful only when readyForPixels answers true.
        if (brush.kind == FillKind::pathGradient || !readyForPixels(m, box, centreOffset)) {
            fillBox(Path::Part::rect, r, brush);
            return;
        }
        // A negative scale swaps the edges, hence the min and max below: with m[0] = -2, m[4] =
        // 100, x = 10 and w = 5, xa is 80 and xb is 70, so left becomes 70.
        const float xa = m[0] * r.x + m[4], xb = m[0] * (r.x + r.w) + m[4];
        const float ya = m[3] * r.y + m[5], yb = m[3] * (r.y + r.h) + m[5];
        const float left = std::min(xa, xb), top = std::min(ya, yb), right = std::max(xa, xb), bottom = std::max(ya, yb);
        if (brush.kind == FillKind::solid) {
            const Argb colour = brush.fromColour;
            blendBox(pixels, box, left, top, right, bottom, centreOffset, [colour](float, float) { return colour; },
                     Varies::nowhere);
            return;
        }
        // The gradient is laid out in design units: each pixel centre is taken back there.
        const Varies varies = brush.from.y == brush.to.y   ? Varies::acrossOnly
                              : brush.from.x == brush.to.x ? Varies::downOnly
                                                           : Varies::perPixel;
        blendBox(
            pixels, box, left, top, right, bottom, centreOffset,
            [&brush, &m](float x, float y) { return gradientAt(brush, (x - m[4]) / m[0], (y - m[5]) / m[3]); },
            varies);
    }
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

    // On a DIB the discs are blended straight into its pixels: each fill through GDI+ costs
    // far more than the few dozen pixels a particle covers. Elsewhere, one ellipse each.
    void fillDiscs(const Disc* discs, int count) override {
        gp::REAL m[6] = {};
        PixelBox box{};
        float centreOffset = 0.0f;
        // Asked once for the whole batch, so any number of discs costs one flush.
        if (!readyForPixels(m, box, centreOffset)) {
            for (int i = 0; i < count; ++i) {
                const Disc& d = discs[i];
                fillEllipse({d.cx - d.diameter / 2.0f, d.cy - d.diameter / 2.0f, d.diameter, d.diameter},
                            solidBrush(d.colour));
            }
            return;
        }
        for (int i = 0; i < count; ++i) {
            const Disc& d = discs[i];
            // A mirroring transform has a negative scale, but a radius must stay positive: a
            // diameter of 6 at a scale of -1.5 gives 4.5.
            blendDisc(pixels, box, m[0] * d.cx + m[4], m[3] * d.cy + m[5], std::fabs(m[0]) * d.diameter / 2.0f,
                      std::fabs(m[3]) * d.diameter / 2.0f, d.colour, centreOffset);
        }
    }

    void fillBoxes(const Box* boxes, int count) override {
        gp::REAL m[6] = {};
        PixelBox box{};
        float centreOffset = 0.0f;
        // On the fallback path fillRect asks the same question again for each box, gets the same
        // answer and hands the box to GDI+.
        if (!readyForPixels(m, box, centreOffset)) {
            for (int i = 0; i < count; ++i) {
                fillRect(boxes[i].r, solidBrush(boxes[i].colour));
            }
            return;
        }
        for (int i = 0; i < count; ++i) {
            const RectF& r = boxes[i].r;
            const float xa = m[0] * r.x + m[4], xb = m[0] * (r.x + r.w) + m[4];
            const float ya = m[3] * r.y + m[5], yb = m[3] * (r.y + r.h) + m[5];
            const Argb colour = boxes[i].colour;
            blendBox(pixels, box, std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb), centreOffset,
                     [colour](float, float) { return colour; }, Varies::nowhere);
        }
    }

    void drawText(std::u16string_view text, const Font& designFont, const RectF& layout, const TextFormat& format,
                  const Brush& brush) override {
        // measureText passes its font through the same call with the same scale; change both
        // together, or measured bounds stop matching the drawn text.
        const Font font = legibleFont(designFont, verticalScale());
        // The font is shared and kept between calls, so it is not wrapped in Owned; stopDrawing
        // releases it.
        gp::GpFont* f = fontFor(font.family, font.sizePx, font.bold, text);
        OwnedFormat s;
        OwnedBrush b;
        if (text.empty() || f == nullptr || !makeFormat(format, s) || !makeBrush(brush, b, nullptr)) {
            return;
        }
        const gp::RectF box(layout.x, layout.y, layout.w, layout.h);
        check(flat::GdipDrawString(g, wide(text.data()), static_cast<INT>(text.size()), f, &box, s.object, b.object));
    }
    RectF measureText(std::u16string_view text, const Font& designFont, const RectF& layout,
                      const TextFormat& format) override {
        const Font font = legibleFont(designFont, verticalScale());
        gp::GpFont* f = fontFor(font.family, font.sizePx, font.bold, text);
        OwnedFormat s;
        if (text.empty() || f == nullptr || !makeFormat(format, s)) {
            // Empty text, a missing font or a failed call measures as an empty rectangle at the
            // layout's corner.
            return {layout.x, layout.y, 0.0f, 0.0f};
        }
        const gp::RectF box(layout.x, layout.y, layout.w, layout.h);
        gp::RectF bounds;
        if (!check(flat::GdipMeasureString(g, wide(text.data()), static_cast<INT>(text.size()), f, &box,
                                           s.object, &bounds, nullptr, nullptr))) {
            return {layout.x, layout.y, 0.0f, 0.0f};
        }
        return {bounds.X, bounds.Y, bounds.Width, bounds.Height};
    }

    std::unique_ptr<CanvasBitmap> makeBitmap(int width, int height) override;
    void drawBitmap(const CanvasBitmap& bitmap, const RectF& d, Interpolation mode) override;

    void setQuality(Quality quality) override {
        // Each branch leaves the other's settings alone: this one does not touch the pixel offset
        // mode, and the other does not touch the text hint. A high quality offset set earlier
        // therefore stays in force and moves the pixel centres readyForPixels reports.
        if (quality == Quality::antiAlias || quality == Quality::clearText) {
            check(flat::GdipSetSmoothingMode(g, gp::SmoothingModeAntiAlias));
            const gp::TextRenderingHint hint = quality == Quality::clearText ? gp::TextRenderingHintClearTypeGridFit
                                                                             : gp::TextRenderingHintAntiAliasGridFit;
            check(flat::GdipSetTextRenderingHint(g, hint));
        } else {
            check(flat::GdipSetSmoothingMode(g, gp::SmoothingModeHighQuality));
            check(flat::GdipSetPixelOffsetMode(g, gp::PixelOffsetModeHighQuality));
        }
    }
    void scaleTransform(float sx, float sy) override {
        // Prepending applies the new scale before the existing transform: with a move of 10 in
        // place, a scale of 2 takes x = 5 to 5 * 2 + 10 = 20, where appending would give 30.
        check(flat::GdipScaleWorldTransform(g, sx, sy, gp::MatrixOrderPrepend));
    }
    // The rectangle is in the units of the current transform and replaces the clip instead of
    // narrowing it.
    void setClip(const RectF& r) override { check(flat::GdipSetClipRect(g, r.x, r.y, r.w, r.h, gp::CombineModeReplace)); }
    unsigned save() override {
        gp::GraphicsState state = 0;
        check(flat::GdipSaveGraphics(g, &state));
        return state;
    }
    void restore(unsigned state) override { check(flat::GdipRestoreGraphics(g, state)); }

    // On a DIB, what the drawing left is kept with its fingerprint and the pixels it started
    // from, and put back when both are the same again.
    void drawKept(const RectF& area, const KeptDrawing& drawing) override {
        const unsigned saved = save();
        // Intersecting keeps the caller's clip in force. This has to come before readyForPixels,
        // which derives key.box from the clip.
        check(flat::GdipSetClipRect(g, area.x, area.y, area.w, area.h, gp::CombineModeIntersect));
        gp::REAL m[6] = {};
        KeptDrawingKey key;
        if (!readyForPixels(m, key.box, key.centreOffset)) {
            drawing.draw(*this, drawing.context);
            restore(saved);
            return;
        }
        FingerprintCanvas calls(*this);
        // The first pass only collects the fingerprint. On a miss the drawing runs a second time,
        // so it must make the same calls both times; otherwise the stored pixels would belong to
        // another fingerprint.
        drawing.draw(calls, drawing.context);
        key.row0 = pixels.row0;
        key.stride = pixels.stride;
        key.calls = calls.fingerprint();
        std::copy(m, m + 6, key.transform);
        gp::SmoothingMode smoothing = gp::SmoothingModeDefault;
        gp::TextRenderingHint hint = gp::TextRenderingHintSystemDefault;
        flat::GdipGetSmoothingMode(g, &smoothing);
        flat::GdipGetTextRenderingHint(g, &hint);
        // The text hint fits in the low 8 bits and the smoothing mode sits above it: modes 4 and 5
        // give 4 * 256 + 5 = 1029. The pixel offset mode needs no place here because centreOffset
        // carries its effect.
        key.quality = static_cast<int>(smoothing) << 8 | static_cast<int>(hint);
        if (!putBackKept(pixels, key)) {
            // The start has to be copied before the first real call. readyForPixels has already
            // flushed, so these bytes include all earlier drawing.
            keepStart(pixels, key);
            drawing.draw(*this, drawing.context);
            // Both libraries may still hold drawing back; without the two flushes keepResult could
            // store an unfinished picture.
            check(flat::GdipFlush(g, gp::FlushIntentionSync));
            GdiFlush();
            keepResult(pixels, key);
        }
        // Undoes the narrowed clip along with any state the drawing itself changed.
        restore(saved);
    }

    gp::GpGraphics* graphics() const { return g; }

private:
    gp::GpGraphics* g;
    PixelRows pixels;   // the DIB under the device context, when there is one

    // A rectangle or an ellipse; a path gradient needs it as a path.
    void fillBox(Path::Part part, const RectF& r, const Brush& brush) {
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

    // Whether the pixels can be written straight: a DIB under the context, a transform that
    // only scales and moves, a clip that leaves something. GDI+ and GDI have finished drawing
    // when it answers yes.
    bool readyForPixels(gp::REAL (&m)[6], PixelBox& box, float& centreOffset) {
        // The order matters: scaleOnlyTransform fills m, which deviceClip then uses.
        if (pixels.row0 == nullptr || !scaleOnlyTransform(m) || !deviceClip(m, box)) {
            return false;
        }
        // Drawing still queued would otherwise reach the bitmap after the direct writes and cover
        // them.
        check(flat::GdipFlush(g, gp::FlushIntentionSync));
        GdiFlush();
        gp::PixelOffsetMode offsetMode = gp::PixelOffsetModeDefault;
        flat::GdipGetPixelOffsetMode(g, &offsetMode);
        // With an offset of 0.5, pixel 3 spans 3 to 4; with 0 it is centred on 3 and spans 2.5 to
        // 3.5.
        centreOffset =
            offsetMode == gp::PixelOffsetModeHalf || offsetMode == gp::PixelOffsetModeHighQuality ? 0.5f : 0.0f;
        return true;
    }

    // How many device pixels a unit of height spans (1 when the transform does more than scale).
    float verticalScale() {
        gp::REAL m[6] = {};
        // The absolute value keeps a mirrored drawing's scale positive.
        return scaleOnlyTransform(m) ? std::abs(m[3]) : 1.0f;
    }

    // The world transform's elements when it only scales and moves.
    bool scaleOnlyTransform(gp::REAL (&m)[6]) {
        gp::GpMatrix* matrix = nullptr;
        if (!check(flat::GdipCreateMatrix(&matrix))) {
            return false;
        }
        const bool ok = check(flat::GdipGetWorldTransform(g, matrix)) && check(flat::GdipGetMatrixElements(matrix, m));
        // Freed before the result is judged, so a failed read does not leak it.
        flat::GdipDeleteMatrix(matrix);
        // The elements at 1 and 2 carry rotation and shear; those at 0 and 3 are the scales, at 4
        // and 5 the move. The comparison is exact, so even a slight rotation sends drawing through
        // GDI+.
        return ok && m[1] == 0.0f && m[2] == 0.0f && m[0] != 0.0f && m[3] != 0.0f;
    }

    // The clip's bounds in device pixels, within the DIB and the device context's own clip.
    bool deviceClip(const gp::REAL (&m)[6], PixelBox& box) {
        gp::RectF clip;
        if (!check(flat::GdipGetClipBounds(g, &clip))) {
            return false;
        }
        // GDI+ reports the clip in the transform's own units, so it is taken to pixels here: at a
        // scale of 2 and a move of 10, a clip from 5 to 25 becomes 20 to 60.
        const float xa = m[0] * clip.X + m[4], xb = m[0] * (clip.X + clip.Width) + m[4];
        const float ya = m[3] * clip.Y + m[5], yb = m[3] * (clip.Y + clip.Height) + m[5];
        // A canvas without a clip reports enormous bounds, and converting a float beyond int's
        // range is undefined, so values are limited first.
        auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f)); };
        // Rounded outwards, so partly covered pixels are included: 10.4 to 20.2 becomes 10 to 21.
        box = {std::max(0, whole(std::floor(std::min(xa, xb)))), std::max(0, whole(std::floor(std::min(ya, yb)))),
               std::min(pixels.width, whole(std::ceil(std::max(xa, xb)))),
               std::min(pixels.height, whole(std::ceil(std::max(ya, yb))))};
        return box.x0 < box.x1 && box.y0 < box.y1;
    }

    // A success does not clear lastStatus, so it keeps the latest failure even when later calls
    // work.
    bool check(gp::GpStatus status) {
        if (status != gp::Ok) {
            lastStatus = static_cast<int>(status);
            return false;
        }
        return true;
    }

    bool makePath(const Path& path, OwnedPath& out) {
        // Alternate filling leaves a hole where two parts overlap, such as an ellipse inside a
        // rectangle. Only a failure to create the path gives up; a part that cannot be added is
        // recorded by check and skipped.
        if (!check(flat::GdipCreatePath(gp::FillModeAlternate, out.out()))) {
            return false;
        }
        for (int i = 0; i < path.count; ++i) {
            const Path::Element& e = path.elements[i];
            switch (e.part) {
                case Path::Part::line: check(flat::GdipAddPathLine(out.object, e.a, e.b, e.c, e.d)); break;
                case Path::Part::arc:
                    check(flat::GdipAddPathArc(out.object, e.a, e.b, e.c, e.d, e.start, e.sweep));
                    break;
                case Path::Part::rect: check(flat::GdipAddPathRectangle(out.object, e.a, e.b, e.c, e.d)); break;
                case Path::Part::ellipse: check(flat::GdipAddPathEllipse(out.object, e.a, e.b, e.c, e.d)); break;
            }
        }
        if (path.closed) {
            // Closes the figure still open at the end, joining its last point to its first.
            check(flat::GdipClosePathFigure(out.object));
        }
        return true;
    }

    // A path gradient needs the path it fills.
    bool makeBrush(const Brush& brush, OwnedBrush& out, gp::GpPath* path) {
        switch (brush.kind) {
            case FillKind::solid: {
                // A local pointer is needed because a GpSolidFill** does not convert to the
                // GpBrush** that out() gives. It stays null on failure, so Owned then deletes
                // nothing.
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
                // Pens and text pass no path, so a path gradient draws nothing for them; fillBox
                // turns its shape into a path to avoid this.
                if (path == nullptr) {
                    return false;
                }
                gp::GpPathGradient* gradient = nullptr;
                if (!check(flat::GdipCreatePathGradientFromPath(path, &gradient))) {
                    return false;
                }
                // Handed over at once, so the brush is deleted by its owner whatever the colour
                // calls below return.
                out.object = gradient;
                gp::ARGB surround = brush.toColour;
                // One surround colour serves the whole outline. GDI+ takes the count by pointer
                // and may write to it, hence the variable.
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
            // UnitWorld lets the width follow the transform: a width of 2 at a scale of 1.5 draws
            // 3 pixels wide.
            if (!check(flat::GdipCreatePen1(pen.brush.fromColour, pen.width, gp::UnitWorld, out.out()))) {
                return false;
            }
        } else {
            // This brush is deleted at the end of the block; the pen goes on with its own copy.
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

    bool makeFormat(const TextFormat& format, OwnedFormat& out) {
        if (!check(flat::GdipCreateStringFormat(0, LANG_NEUTRAL, out.out()))) {
            return false;
        }
        auto align = [](TextAlign a) {
            // Anything other than centre and end counts as near, which is left or top for text
            // running left to right.
            return a == TextAlign::centre ? gp::StringAlignmentCenter
                                          : (a == TextAlign::end ? gp::StringAlignmentFar : gp::StringAlignmentNear);
        };
        check(flat::GdipSetStringFormatAlign(out.object, align(format.horizontal)));
        check(flat::GdipSetStringFormatLineAlign(out.object, align(format.vertical)));
        if (format.noWrap) {
            // This call replaces all flags, which loses nothing because the format was created
            // with none.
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
    // Takes over both the bitmap and the graphics. The surface is given no pixel rows, so drawing
    // on a bitmap goes through GDI+ and drawKept on it stores nothing.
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
    // The reference is valid only as long as this bitmap lives.
    Canvas& canvas() override { return *surface; }
    gp::GpBitmap* image() const { return bitmap; }

private:
    gp::GpBitmap* bitmap;
    int pixelWidth;
    int pixelHeight;
    std::unique_ptr<GdiplusCanvas> surface;
};

std::unique_ptr<CanvasBitmap> GdiplusCanvas::makeBitmap(int width, int height) {
    if (width < 1 || height < 1) {
        return nullptr;
    }
    gp::GpBitmap* bitmap = nullptr;
    // A null pointer with a stride of 0 lets GDI+ allocate the pixels itself. The format holds
    // colours premultiplied by alpha, unlike the straight colours the pixel blender works on.
    if (!check(flat::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppPARGB, nullptr, &bitmap))) {
        return nullptr;
    }
    gp::GpGraphics* graphics = nullptr;
    if (!check(flat::GdipGetImageGraphicsContext(bitmap, &graphics))) {
        // No GdiplusBitmap owns the image yet, so it has to be freed here.
        flat::GdipDisposeImage(bitmap);
        return nullptr;
    }
    // Starts fully transparent, so only what is drawn on the bitmap shows when it is painted
    // elsewhere.
    flat::GdipGraphicsClear(graphics, 0x00000000);
    return std::make_unique<GdiplusBitmap>(bitmap, width, height, graphics);
}

void GdiplusCanvas::drawBitmap(const CanvasBitmap& bitmap, const RectF& d, Interpolation mode) {
    // Only bitmaps made by this kind of canvas hold a GDI+ image; for another kind nothing is
    // drawn.
    const auto* source = dynamic_cast<const GdiplusBitmap*>(&bitmap);
    if (source == nullptr) {
        return;
    }
    const gp::InterpolationMode m = mode == Interpolation::highQualityBicubic ? gp::InterpolationModeHighQualityBicubic
                                    : mode == Interpolation::bilinear       ? gp::InterpolationModeBilinear
                                                                            : gp::InterpolationModeNearestNeighbor;
    // The mode stays set on the graphics afterwards, which is why it is chosen anew for each
    // bitmap.
    check(flat::GdipSetInterpolationMode(g, m));
    check(flat::GdipDrawImageRect(g, source->image(), d.x, d.y, d.w, d.h));
}

}  // namespace

namespace {
std::atomic<int> drawingStarts{0};   // started and not yet stopped, in this module
}

std::uintptr_t startDrawing() {
    ULONG_PTR token = 0;
    gp::GdiplusStartupInput input;   // version 1, no debug callback, nothing suppressed
    if (gp::GdiplusStartup(&token, &input, nullptr) != gp::Ok) {
        // Zero stands for failure, and stopDrawing ignores it, so a failed start needs no special
        // care and is not counted.
        return 0;
    }
    drawingStarts.fetch_add(1);
    return token;
}

void stopDrawing(std::uintptr_t token) {
    if (token != 0) {
        // The kept fonts go while GDI+ still runs, with the kept pixels; the next drawing
        // makes them again.
        if (drawingStarts.fetch_sub(1) == 1) {
            releaseFonts();
            releaseKept();
        }
        gp::GdiplusShutdown(token);
    }
}

std::unique_ptr<Canvas> canvasOnDc(void* dc) {
    gp::GpGraphics* graphics = nullptr;
    if (dc == nullptr || flat::GdipCreateFromHDC(static_cast<HDC>(dc), &graphics) != gp::Ok) {
        return nullptr;
    }
    // The pixels are looked up once, here. While the canvas lives, the device context must keep
    // the same bitmap, mapping, origins and clip, or direct writes would land in the wrong place.
    return std::make_unique<GdiplusCanvas>(graphics, dibPixelsOf(static_cast<HDC>(dc)));
}
