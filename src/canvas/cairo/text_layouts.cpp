#include "canvas/cairo/text_layouts.h"

#include <algorithm>
#include <cstdint>

#include "canvas/canvas_cairo.h"

namespace {

const cairo_user_data_key_t keptLayoutsKey{};

// The families asked for after the one a Font names: Open Sans (the install script brings it)
// has the console's design face's proportions, so labels laid out for it fit; DejaVu Sans is
// on almost every Linux machine; sans-serif lets fontconfig pick anything left.
constexpr const char* fallbackFamilies = "Open Sans,DejaVu Sans,sans-serif";

}   // namespace

void appendUtf8(std::string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;   // a lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

TextLayouts::~TextLayouts() {
    clearLayouts();
    for (FontEntry& f : fonts) {
        pango_font_description_free(f.description);
    }
    if (context != nullptr) {
        g_object_unref(context);
    }
    if (fontMap != nullptr) {
        g_object_unref(fontMap);
    }
}

PangoContext* TextLayouts::contextFor(cairo_t* cr, double sx, double sy) {
    if (context == nullptr) {
        // A font map of its own: the surface may be drawn on from another thread than the
        // one that made it (one at a time), and pango's default map is per thread.
        fontMap = pango_cairo_font_map_new();
        context = pango_font_map_create_context(fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        // Unhinted advances: a text measures the same share of the console at every scale.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        // Glyphs where the unhinted advances put them: rounded to whole units they would
        // bunch and gap at the compact scale.
        pango_context_set_round_glyph_positions(context, FALSE);
        scaleX = scaleY = 0.0;
    }
    if (sx != scaleX || sy != scaleY) {
        clearLayouts();
        pango_cairo_update_context(cr, context);
        scaleX = sx;
        scaleY = sy;
    }
    return context;
}

const LaidOut* TextLayouts::layout(PangoContext* ctx, std::u16string_view text, const Font& font,
                                   const RectF& box, const TextFormat& format) {
    key.clear();
    appendUtf8(key, text);
    const std::size_t textBytes = key.size();
    key += '\0';
    appendUtf8(key,
               font.family != nullptr ? std::u16string_view(font.family) : std::u16string_view());
    const float numbers[3] = {font.sizePx, box.w, box.h};
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    const char flags[5] = {static_cast<char>(font.bold), static_cast<char>(format.horizontal),
                           static_cast<char>(format.vertical), static_cast<char>(format.noWrap),
                           static_cast<char>(format.ellipsis)};
    key.append(flags, sizeof flags);
    if (const auto found = layouts.find(key); found != layouts.end()) {
        return &found->second;
    }
    if (layouts.size() >= maxLayouts) {
        clearLayouts();   // a frame's texts are laid out again on the next frame
    }
    LaidOut out;
    out.layout = pango_layout_new(ctx);
    pango_layout_set_font_description(out.layout, description(font));
    pango_layout_set_text(out.layout, key.data(), static_cast<int>(textBytes));
    pango_layout_set_alignment(out.layout,
                               format.horizontal == TextAlign::centre ? PANGO_ALIGN_CENTER
                               : format.horizontal == TextAlign::end  ? PANGO_ALIGN_RIGHT
                                                                      : PANGO_ALIGN_LEFT);
    // A box without width never wraps (GDI+ lays the text out on an endless line).
    const double inner = static_cast<double>(box.w) - 2.0 * marginOf(font);
    if (box.w > 0.0f && (!format.noWrap || format.ellipsis)) {
        out.wrapsToWidth = true;
        pango_layout_set_width(out.layout, static_cast<int>(std::max(inner, 0.0) * PANGO_SCALE));
        if (format.noWrap) {
            pango_layout_set_ellipsize(out.layout, PANGO_ELLIPSIZE_END);   // one line, trimmed
        } else {
            pango_layout_set_wrap(out.layout, PANGO_WRAP_WORD_CHAR);
            if (format.ellipsis && box.h > 0.0f) {
                pango_layout_set_ellipsize(out.layout, PANGO_ELLIPSIZE_END);
                pango_layout_set_height(out.layout,
                                        static_cast<int>(static_cast<double>(box.h) * PANGO_SCALE));
            }
        }
    }
    pango_layout_get_extents(out.layout, &out.ink, &out.logical);
    return &layouts.emplace(key, out).first->second;
}

PangoFontDescription* TextLayouts::description(const Font& font) {
    const std::u16string_view family = font.family != nullptr ? font.family : u"";
    for (const FontEntry& f : fonts) {
        if (f.sizePx == font.sizePx && f.bold == font.bold && f.family == family) {
            return f.description;
        }
    }
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, fontFamilyList(font.family).c_str());
    // The canvas's sizes are pixels of the design space: the em is that many user units.
    pango_font_description_set_absolute_size(d, static_cast<double>(font.sizePx) * PANGO_SCALE);
    pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    fonts.push_back({std::u16string(family), font.sizePx, font.bold, d});
    return d;
}

void TextLayouts::clearLayouts() {
    for (auto& [text, laid] : layouts) {
        g_object_unref(laid.layout);
    }
    layouts.clear();
}

TextLayouts* textLayoutsOf(cairo_surface_t* surface) {
    if (auto* kept =
            static_cast<TextLayouts*>(cairo_surface_get_user_data(surface, &keptLayoutsKey))) {
        return kept;
    }
    auto* made = new TextLayouts();
    if (cairo_surface_set_user_data(surface, &keptLayoutsKey, made, [](void* p) {
            delete static_cast<TextLayouts*>(p);
        }) != CAIRO_STATUS_SUCCESS) {
        delete made;
        return nullptr;
    }
    return made;
}

std::string fontFamilyList(const char16_t* family) {
    std::string list;
    if (family != nullptr && *family != u'\0') {
        appendUtf8(list, family);
        list += ',';
    }
    return list + fallbackFamilies;
}
