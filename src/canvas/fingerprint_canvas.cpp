/*
 * Reduces a sequence of drawing calls to one 64-bit value instead of drawing them. A drawing or
 * state call first adds its operation code, then its arguments, which the add overloads break down
 * into words for the single mixing step. Since a step starts from the value the last one left, the
 * order of calls counts as well as their content. Measuring text and making bitmaps go to the real
 * canvas and leave the value alone; state changes are recorded but not passed on to it.
 */
#include "canvas/fingerprint_canvas.h"

#include <bit>

namespace {

// Operation codes, so that different calls with equal arguments differ.
enum Op : std::uint64_t {
    // Codes start at 1 because a zero word added to a zero value leaves it at zero, so such a call
    // would leave no trace.
    opFillPath = 1,
    opStrokePath,
    opFillRect,
    opStrokeRect,
    opFillEllipse,
    opStrokeEllipse,
    opStrokeLine,
    opStrokeArc,
    opFillDiscs,
    opFillBoxes,
    opDrawText,
    opDrawBitmap,
    opQuality,
    opScale,
    opClip,
    opSave,
    opRestore,
};

}  // namespace

// A word at a time (a frame adds thousands): each step maps the value one to one for a given
// word, so drawings that differ in one word never end on the same fingerprint.
void FingerprintCanvas::add(std::uint64_t word) {
    value ^= word;
    value *= 0x9E3779B97F4A7C15ull;   // odd: multiplying is one to one
    // Multiplying carries changes only towards higher bits; this brings the high bits back down so
    // that they affect the low ones too. The top 29 bits stay as they were, which keeps the step
    // reversible.
    value ^= value >> 29;
}
// The bit pattern is added, not the number: 0.0f and -0.0f compare equal but give different words.
void FingerprintCanvas::add(float v) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }
void FingerprintCanvas::add(const RectF& r) {
    add(r.x);
    add(r.y);
    add(r.w);
    add(r.h);
}
void FingerprintCanvas::add(PointF p) {
    add(p.x);
    add(p.y);
}
void FingerprintCanvas::add(const Brush& b) {
    add(static_cast<std::uint64_t>(b.kind));
    // Widened before the shift, as Argb has only 32 bits: 0xFF000000 and 0x00FFFFFF pack into
    // 0xFF00000000FFFFFF.
    add(static_cast<std::uint64_t>(b.fromColour) << 32 | b.toColour);
    add(b.from);
    add(b.to);
}
void FingerprintCanvas::add(const Pen& p) {
    add(p.brush);
    add(p.width);
    // The dash style fits in the low byte, so round caps with dots give 0x102.
    add(static_cast<std::uint64_t>(p.roundCaps) << 8 | static_cast<std::uint64_t>(p.dash));
}
void FingerprintCanvas::add(const Path& p) {
    // The count leads and the lowest bit tells whether the path is closed: three closed parts give
    // 7. Entries past the count are left out.
    add(static_cast<std::uint64_t>(p.count) << 1 | (p.closed ? 1u : 0u));
    for (int i = 0; i < p.count; ++i) {
        const Path::Element& e = p.elements[i];
        add(static_cast<std::uint64_t>(e.part));
        for (const float v : {e.a, e.b, e.c, e.d, e.start, e.sweep}) {
            add(v);
        }
    }
}
void FingerprintCanvas::add(const Font& f) {
    // Added by its characters, so equal names at different addresses match.
    add(std::u16string_view(f.family));
    add(f.sizePx);
    add(static_cast<std::uint64_t>(f.bold));
}
void FingerprintCanvas::add(const TextFormat& f) {
    // One byte per field: centre, end and noWrap give 0x010201.
    add(static_cast<std::uint64_t>(f.horizontal) | static_cast<std::uint64_t>(f.vertical) << 8 |
        static_cast<std::uint64_t>(f.noWrap) << 16 | static_cast<std::uint64_t>(f.ellipsis) << 24);
}
void FingerprintCanvas::add(std::u16string_view text) {
    // The length goes first to mark where a text stops; without it, text "ab" with family "c"
    // would add the same words as "a" with "bc".
    add(static_cast<std::uint64_t>(text.size()));
    for (const char16_t c : text) {
        add(static_cast<std::uint64_t>(c));
    }
}

void FingerprintCanvas::fillPath(const Path& path, const Brush& brush) {
    add(std::uint64_t{opFillPath});
    add(path);
    add(brush);
}
void FingerprintCanvas::strokePath(const Path& path, const Pen& pen) {
    add(std::uint64_t{opStrokePath});
    add(path);
    add(pen);
}
void FingerprintCanvas::fillRect(const RectF& r, const Brush& brush) {
    add(std::uint64_t{opFillRect});
    add(r);
    add(brush);
}
void FingerprintCanvas::strokeRect(const RectF& r, const Pen& pen) {
    add(std::uint64_t{opStrokeRect});
    add(r);
    add(pen);
}
void FingerprintCanvas::fillEllipse(const RectF& box, const Brush& brush) {
    add(std::uint64_t{opFillEllipse});
    add(box);
    add(brush);
}
void FingerprintCanvas::strokeEllipse(const RectF& box, const Pen& pen) {
    add(std::uint64_t{opStrokeEllipse});
    add(box);
    add(pen);
}
void FingerprintCanvas::strokeLine(PointF from, PointF to, const Pen& pen) {
    add(std::uint64_t{opStrokeLine});
    add(from);
    add(to);
    add(pen);
}
void FingerprintCanvas::strokeArc(const RectF& box, float startDeg, float sweepDeg, const Pen& pen) {
    add(std::uint64_t{opStrokeArc});
    add(box);
    add(startDeg);
    add(sweepDeg);
    add(pen);
}
void FingerprintCanvas::fillDiscs(const Disc* discs, int count) {
    add(std::uint64_t{opFillDiscs});
    add(static_cast<std::uint64_t>(count));
    for (int i = 0; i < count; ++i) {
        add(discs[i].cx);
        add(discs[i].cy);
        add(discs[i].diameter);
        add(static_cast<std::uint64_t>(discs[i].colour));
    }
}
void FingerprintCanvas::fillBoxes(const Box* boxes, int count) {
    add(std::uint64_t{opFillBoxes});
    add(static_cast<std::uint64_t>(count));
    for (int i = 0; i < count; ++i) {
        add(boxes[i].r);
        add(static_cast<std::uint64_t>(boxes[i].colour));
    }
}
void FingerprintCanvas::drawText(std::u16string_view text, const Font& font, const RectF& layout,
                                 const TextFormat& format, const Brush& brush) {
    add(std::uint64_t{opDrawText});
    add(text);
    add(font);
    add(layout);
    add(format);
    add(brush);
}
RectF FingerprintCanvas::measureText(std::u16string_view text, const Font& font, const RectF& layout,
                                     const TextFormat& format) {
    // Not added: a measurement matters only through the calls the caller then makes with it.
    return real.measureText(text, font, layout, format);
}
std::unique_ptr<CanvasBitmap> FingerprintCanvas::makeBitmap(int width, int height) {
    return real.makeBitmap(width, height);
}
// A bitmap is known by its address: the knob bodies stay put while their cache holds them.
void FingerprintCanvas::drawBitmap(const CanvasBitmap& bitmap, const RectF& destination, Interpolation mode) {
    add(std::uint64_t{opDrawBitmap});
    // The pixels are not read, so repainting a bitmap in place does not change the fingerprint.
    add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&bitmap)));
    add(destination);
    add(static_cast<std::uint64_t>(mode));
}
void FingerprintCanvas::setQuality(Quality quality) {
    add(std::uint64_t{opQuality});
    add(static_cast<std::uint64_t>(quality));
}
void FingerprintCanvas::scaleTransform(float sx, float sy) {
    add(std::uint64_t{opScale});
    add(sx);
    add(sy);
}
void FingerprintCanvas::setClip(const RectF& r) {
    add(std::uint64_t{opClip});
    add(r);
}
unsigned FingerprintCanvas::save() {
    add(std::uint64_t{opSave});
    // Numbers depend only on how many saves came before, so a repeated drawing gets the same
    // states and its restores add the same words.
    return ++saves;
}
void FingerprintCanvas::restore(unsigned state) {
    add(std::uint64_t{opRestore});
    add(static_cast<std::uint64_t>(state));
}
