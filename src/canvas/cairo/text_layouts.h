#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/canvas.h"

// Text for the cairo canvas, laid out by pango and kept with the surface it is drawn on.

// UTF-16 appended as UTF-8 (a lone surrogate as U+FFFD).
void appendUtf8(std::string& out, std::u16string_view text);

// A text as pango laid it out, kept for the next frames.
struct LaidOut {
    PangoLayout* layout = nullptr;
    PangoRectangle ink{};   // pango units, from the layout's origin
    PangoRectangle logical{};
    bool wrapsToWidth = false;   // pango aligns the lines within the box's width itself
};

// The texts laid out for one surface: a pango context at the scale they were laid out at,
// the font descriptions and the layouts by text, font, format and box. A frame draws about a
// hundred texts and most are the same each frame, so a layout is made once and kept until the
// scale changes or too many have gathered.
class TextLayouts {
public:
    TextLayouts() = default;
    TextLayouts(const TextLayouts&) = delete;
    TextLayouts& operator=(const TextLayouts&) = delete;
    ~TextLayouts();

    // The context for drawing with cr's transform (scale only, no offset).
    PangoContext* contextFor(cairo_t* cr, double sx, double sy);
    const LaidOut* layout(PangoContext* ctx, std::u16string_view text, const Font& font,
                          const RectF& box, const TextFormat& format);

    // GDI+ (as Wine's) keeps a sixth of the em free at each end of a line of text.
    static double marginOf(const Font& font) { return static_cast<double>(font.sizePx) / 6.0; }

private:
    struct FontEntry {
        std::u16string family;
        float sizePx;
        bool bold;
        PangoFontDescription* description;
    };
    static constexpr std::size_t maxLayouts = 512;

    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    double scaleX = 0.0, scaleY = 0.0;
    std::vector<FontEntry> fonts;
    std::unordered_map<std::string, LaidOut> layouts;
    std::string key;   // kept, so looking a text up allocates nothing once it has grown

    PangoFontDescription* description(const Font& font);
    void clearLayouts();
};

// The layouts kept with a surface: made on first use, freed with the surface. Null when the
// surface cannot keep them.
TextLayouts* textLayoutsOf(cairo_surface_t* surface);
