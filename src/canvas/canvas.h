#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

// The few drawing operations the console needs, in design units once the caller has set a
// transform. The primitives, the console painter and the spatial field draw only through
// this interface and plain data, so a second implementation can stand beside the GDI+ one
// without touching them. No operation reports failure: a failed call leaves its status in
// lastStatus and drawing goes on.

// 32-bit ARGB, alpha in the top byte.
using Argb = std::uint32_t;

constexpr Argb withAlpha(Argb colour, unsigned alpha) {
    return (colour & 0x00FFFFFFu) | (static_cast<Argb>(alpha & 0xFFu) << 24);
}

struct PointF {
    float x = 0.0f;
    float y = 0.0f;
};

struct RectF {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

enum class FillKind : std::uint8_t {
    solid,
    linearGradient,   // from `from` in fromColour to `to` in toColour
    pathGradient,     // the filled path's centre in fromColour to its outline in toColour
};

struct Brush {
    FillKind kind = FillKind::solid;
    Argb fromColour = 0;
    Argb toColour = 0;
    PointF from;
    PointF to;
};

constexpr Brush solidBrush(Argb colour) { return {FillKind::solid, colour, colour, {}, {}}; }
constexpr Brush linearBrush(PointF from, Argb fromColour, PointF to, Argb toColour) {
    return {FillKind::linearGradient, fromColour, toColour, from, to};
}
constexpr Brush pathGradientBrush(Argb centre, Argb surround) {
    return {FillKind::pathGradient, centre, surround, {}, {}};
}

enum class DashStyle : std::uint8_t { solid, dash, dot };

struct Pen {
    Brush brush;
    float width = 1.0f;
    bool roundCaps = false;
    DashStyle dash = DashStyle::solid;
};

constexpr Pen solidPen(Argb colour, float width, DashStyle dash = DashStyle::solid) {
    return {solidBrush(colour), width, false, dash};
}
constexpr Pen roundPen(Argb colour, float width) { return {solidBrush(colour), width, true, DashStyle::solid}; }

// One figure of lines and arcs (or a whole rectangle or ellipse). Fixed capacity: the
// console's paths have at most five parts, and a frame allocates nothing for them.
struct Path {
    enum class Part : std::uint8_t { line, arc, rect, ellipse };
    struct Element {
        Part part;
        float a, b, c, d;   // line: x1 y1 x2 y2; arc, rect, ellipse: the box
        float start, sweep; // arc only, degrees clockwise from the positive x axis
    };
    static constexpr int capacity = 8;
    Element elements[capacity] = {};
    int count = 0;
    bool closed = false;

    void addLine(PointF from, PointF to) { push({Part::line, from.x, from.y, to.x, to.y, 0, 0}); }
    void addArc(RectF box, float startDeg, float sweepDeg) {
        push({Part::arc, box.x, box.y, box.w, box.h, startDeg, sweepDeg});
    }
    void addRect(RectF r) { push({Part::rect, r.x, r.y, r.w, r.h, 0, 0}); }
    void addEllipse(RectF r) { push({Part::ellipse, r.x, r.y, r.w, r.h, 0, 0}); }
    void close() { closed = true; }

private:
    void push(const Element& e) {
        if (count < capacity) {
            elements[count++] = e;
        }
    }
};

enum class TextAlign : std::uint8_t { start, centre, end };

struct Font {
    const char16_t* family = u"Segoe UI";
    float sizePx = 10.0f;
    bool bold = false;
};

constexpr Font uiFont(float sizePx, bool bold = false) { return {u"Segoe UI", sizePx, bold}; }

// The smallest font drawn, in device pixels: a design size that the canvas's scale would
// shrink below it (a small console's hints and scale marks) is drawn at this size instead.
inline constexpr float legibleTextPx = 7.0f;
constexpr Font legibleFont(Font font, float deviceScale) {
    if (deviceScale > 0.0f && font.sizePx * deviceScale < legibleTextPx) {
        font.sizePx = legibleTextPx / deviceScale;
    }
    return font;
}

struct TextFormat {
    TextAlign horizontal = TextAlign::start;
    TextAlign vertical = TextAlign::start;
    bool noWrap = false;
    bool ellipsis = false;   // trim with an ellipsis character when too long
};

enum class Interpolation : std::uint8_t { nearestNeighbour, bilinear, highQualityBicubic };

enum class Quality : std::uint8_t {
    antiAlias,     // smoothing AntiAlias, text AntiAliasGridFit: the console's layers
    highQuality,   // smoothing and pixel offset HighQuality: off-screen renderings
    clearText,     // smoothing AntiAlias, text ClearTypeGridFit: the update panel
};

// A small filled circle of one colour: the spatial field's particles.
struct Disc {
    float cx = 0.0f;
    float cy = 0.0f;
    float diameter = 0.0f;
    Argb colour = 0;
};

// A rectangle of one colour along the axes: the correlation meter's segments.
struct Box {
    RectF r;
    Argb colour = 0;
};

class CanvasBitmap;
class Canvas;

// A piece of drawing handed to Canvas::drawKept: a function and what it draws from.
struct KeptDrawing {
    void (*draw)(Canvas& g, const void* context) = nullptr;
    const void* context = nullptr;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void fillPath(const Path& path, const Brush& brush) = 0;
    virtual void strokePath(const Path& path, const Pen& pen) = 0;
    virtual void fillRect(const RectF& r, const Brush& brush) = 0;
    virtual void strokeRect(const RectF& r, const Pen& pen) = 0;
    virtual void fillEllipse(const RectF& box, const Brush& brush) = 0;
    virtual void strokeEllipse(const RectF& box, const Pen& pen) = 0;
    virtual void strokeLine(PointF from, PointF to, const Pen& pen) = 0;
    virtual void strokeArc(const RectF& box, float startDeg, float sweepDeg, const Pen& pen) = 0;
    // Fills many small circles in order, each antialiased and blended over what is there;
    // the same picture as one fillEllipse per disc, in one call because a frame has hundreds.
    virtual void fillDiscs(const Disc* discs, int count) = 0;
    // Fills rectangles in order, each as fillRect with a solid brush would, in one call.
    virtual void fillBoxes(const Box* boxes, int count) = 0;

    // A layout rectangle of zero width and height anchors the text at its corner point.
    virtual void drawText(std::u16string_view text, const Font& font, const RectF& layout, const TextFormat& format,
                          const Brush& brush) = 0;
    virtual RectF measureText(std::u16string_view text, const Font& font, const RectF& layout,
                              const TextFormat& format) = 0;

    // A transparent 32-bit premultiplied bitmap of the same kind as this canvas draws on;
    // null when it cannot be made.
    virtual std::unique_ptr<CanvasBitmap> makeBitmap(int width, int height) = 0;
    virtual void drawBitmap(const CanvasBitmap& bitmap, const RectF& destination, Interpolation mode) = 0;

    virtual void setQuality(Quality quality) = 0;
    virtual void scaleTransform(float sx, float sy) = 0;
    virtual void setClip(const RectF& r) = 0;
    // A saved state (transform, clip, quality) to go back to with restore.
    virtual unsigned save() = 0;
    virtual void restore(unsigned state) = 0;

    // Draws `drawing`, which draws only inside `area` (design units, within the clip) and
    // depends on nothing but its calls and the pixels there. A backend that draws on pixels of
    // its own may instead put back what the same drawing left there last time, when it starts
    // from the same pixels and state again: a frame then skips drawing that did not change.
    virtual void drawKept(const RectF& area, const KeptDrawing& drawing) {
        (void)area;
        drawing.draw(*this, drawing.context);
    }

    int lastStatus = 0;   // the status of the last failed call, 0 while none failed
};

class CanvasBitmap {
public:
    virtual ~CanvasBitmap() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Draws on the bitmap; valid as long as the bitmap.
    virtual Canvas& canvas() = 0;
};
