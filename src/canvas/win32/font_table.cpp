#include "canvas/win32/font_table.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace gp = Gdiplus;
namespace flat = Gdiplus::DllExports;

namespace {

const WCHAR* wide(const std::u16string& text) {
    return reinterpret_cast<const WCHAR*>(text.c_str());
}

// A family asked for and the installed family drawn for it ("" when there is none at all).
struct Resolution {
    std::u16string requested;
    std::u16string drawn;
};

struct ThreadFamily {
    DWORD thread;
    std::u16string requested;
    gp::GpFontFamily* family;
};

struct ThreadFont {
    DWORD thread;
    std::u16string requested;
    float sizePx;
    bool bold;
    gp::GpFont* font;
};

// Whether a family has a glyph for a character beyond ASCII.
struct Coverage {
    std::u16string family;
    char16_t character;
    bool covered;
};

struct Table {
    std::mutex lock;
    std::vector<Resolution> resolutions;   // kept when drawing stops: names, no GDI+ objects
    std::vector<Coverage> coverage;
    std::vector<std::u16string> sans;   // installed sans-serif families, listed once
    bool sansListed = false;
    std::vector<ThreadFamily> families;
    std::vector<ThreadFont> fonts;
};

Table& table() {
    static Table t;
    return t;
}

bool usable(const std::u16string& name) {
    gp::GpFontFamily* family = nullptr;
    if (name.empty() ||
        flat::GdipCreateFontFamilyFromName(wide(name), nullptr, &family) != gp::Ok) {
        return false;
    }
    BOOL regular = FALSE;
    flat::GdipIsStyleAvailable(family, gp::FontStyleRegular, &regular);
    flat::GdipDeleteFontFamily(family);
    return regular != FALSE;
}

std::u16string nameOf(gp::GpFontFamily* family) {
    WCHAR name[LF_FACESIZE] = {};
    if (family == nullptr || flat::GdipGetFamilyName(family, name, LANG_NEUTRAL) != gp::Ok) {
        return {};
    }
    return reinterpret_cast<const char16_t*>(name);
}

// TrueType families GDI lists as sans-serif (FF_SWISS) with variable pitch, in a regular
// upright face, in the order GDI lists them; vertical forms ("@...") left out.
int CALLBACK collectSans(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM to) {
    auto& names = *reinterpret_cast<std::vector<std::u16string>*>(to);
    const bool sans = (font->lfPitchAndFamily & 0xF0) == FF_SWISS &&
                      (font->lfPitchAndFamily & 0x03) == VARIABLE_PITCH;
    if ((type & TRUETYPE_FONTTYPE) != 0 && sans && metrics->tmWeight == FW_NORMAL &&
        metrics->tmItalic == 0 && font->lfFaceName[0] != L'@') {
        std::u16string name(reinterpret_cast<const char16_t*>(font->lfFaceName));
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
    }
    return 1;
}

// With the table locked.
const std::vector<std::u16string>& sansFamilies(Table& t) {
    if (!t.sansListed) {
        t.sansListed = true;
        std::vector<std::u16string> names;
        if (HDC dc = CreateCompatibleDC(nullptr)) {
            LOGFONTW every{};
            every.lfCharSet = DEFAULT_CHARSET;
            EnumFontFamiliesExW(dc, &every, collectSans, reinterpret_cast<LPARAM>(&names), 0);
            DeleteDC(dc);
        }
        for (std::u16string& name : names) {
            if (usable(name)) {
                t.sans.push_back(std::move(name));
            }
        }
    }
    return t.sans;
}

std::u16string installedSans(Table& t) {
    const std::vector<std::u16string>& sans = sansFamilies(t);
    return sans.empty() ? std::u16string() : sans.front();
}

// Asks GDI, which maps a family as GDI+ does (font replacements included).
bool hasGlyph(const std::u16string& family, char16_t character) {
    LOGFONTW wanted{};
    wanted.lfHeight = -16;
    wanted.lfCharSet = DEFAULT_CHARSET;
    family.copy(reinterpret_cast<char16_t*>(wanted.lfFaceName), LF_FACESIZE - 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectW(&wanted);
    WORD glyph = 0xFFFF;
    if (dc != nullptr && font != nullptr) {
        const HGDIOBJ previous = SelectObject(dc, font);
        const WCHAR c = static_cast<WCHAR>(character);
        if (GetGlyphIndicesW(dc, &c, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
            glyph = 0xFFFF;
        }
        SelectObject(dc, previous);
    }
    if (font != nullptr) {
        DeleteObject(font);
    }
    if (dc != nullptr) {
        DeleteDC(dc);
    }
    return glyph != 0xFFFF;
}

// With the table locked.
bool covered(Table& t, const std::u16string& family, char16_t character) {
    for (const Coverage& c : t.coverage) {
        if (c.character == character && c.family == family) {
            return c.covered;
        }
    }
    const bool has = hasGlyph(family, character);
    t.coverage.push_back({family, character, has});
    return has;
}

// With the table locked: whether the family shows every character of the text (ASCII always).
bool shows(Table& t, const std::u16string& family, std::u16string_view text) {
    for (const char16_t c : text) {
        if (c >= 0x80 && !covered(t, family, c)) {
            return false;
        }
    }
    return true;
}

// The first family GDI+ lists at all: text in some face rather than none.
std::u16string anyInstalled() {
    gp::GpFontCollection* installed = nullptr;   // the system's collection, not ours to delete
    INT count = 0;
    if (flat::GdipNewInstalledFontCollection(&installed) != gp::Ok ||
        flat::GdipGetFontCollectionFamilyCount(installed, &count) != gp::Ok || count < 1) {
        return {};
    }
    std::vector<gp::GpFontFamily*> families(static_cast<std::size_t>(count));
    INT found = 0;
    if (flat::GdipGetFontCollectionFamilyList(installed, count, families.data(), &found) !=
        gp::Ok) {
        return {};
    }
    for (int i = 0; i < found; ++i) {
        if (std::u16string name = nameOf(families[static_cast<std::size_t>(i)]); usable(name)) {
            return name;
        }
    }
    return {};
}

std::u16string resolve(Table& t, const std::u16string& requested) {
    if (usable(requested)) {
        return requested;
    }
    gp::GpFontFamily* generic = nullptr;   // shared by GDI+, not ours to delete
    if (flat::GdipGetGenericFontFamilySansSerif(&generic) == gp::Ok) {
        if (std::u16string name = nameOf(generic); usable(name)) {
            return name;
        }
    }
    if (std::u16string name = installedSans(t); !name.empty()) {
        return name;
    }
    return anyInstalled();
}

// With the table locked.
const std::u16string& drawnFor(Table& t, std::u16string_view requested) {
    for (const Resolution& r : t.resolutions) {
        if (r.requested == requested) {
            return r.drawn;
        }
    }
    std::u16string name(requested);
    std::u16string drawn = resolve(t, name);
    t.resolutions.push_back({std::move(name), std::move(drawn)});
    return t.resolutions.back().drawn;
}

// With the table locked.
gp::GpFontFamily* familyFor(Table& t, DWORD thread, std::u16string_view requested) {
    for (const ThreadFamily& f : t.families) {
        if (f.thread == thread && f.requested == requested) {
            return f.family;
        }
    }
    const std::u16string& drawn = drawnFor(t, requested);
    gp::GpFontFamily* family = nullptr;
    if (drawn.empty() ||
        flat::GdipCreateFontFamilyFromName(wide(drawn), nullptr, &family) != gp::Ok) {
        return nullptr;
    }
    t.families.push_back({thread, std::u16string(requested), family});
    return family;
}

}   // namespace

namespace {

// With the table locked.
gp::GpFont* fontLocked(Table& t, std::u16string_view family, float sizePx, bool bold) {
    const DWORD thread = GetCurrentThreadId();
    for (const ThreadFont& f : t.fonts) {
        if (f.thread == thread && f.sizePx == sizePx && f.bold == bold && f.requested == family) {
            return f.font;
        }
    }
    gp::GpFontFamily* drawn = familyFor(t, thread, family);
    gp::GpFont* font = nullptr;
    // A family without a bold face draws bold text in its regular one.
    if (drawn == nullptr || ((!bold || flat::GdipCreateFont(drawn, sizePx, gp::FontStyleBold,
                                                            gp::UnitPixel, &font) != gp::Ok) &&
                             flat::GdipCreateFont(drawn, sizePx, gp::FontStyleRegular,
                                                  gp::UnitPixel, &font) != gp::Ok)) {
        return nullptr;
    }
    t.fonts.push_back({thread, std::u16string(family), sizePx, bold, font});
    return font;
}

}   // namespace

gp::GpFont* fontFor(std::u16string_view family, float sizePx, bool bold, std::u16string_view text) {
    Table& t = table();
    const std::lock_guard<std::mutex> hold(t.lock);
    // A text with a character the family lacks (GDI+ would draw a box) is drawn in the first
    // installed sans-serif family that has them all, as the system's font linking would.
    if (!shows(t, drawnFor(t, family), text)) {
        for (const std::u16string& other : sansFamilies(t)) {
            if (shows(t, other, text)) {
                return fontLocked(t, other, sizePx, bold);
            }
        }
    }
    return fontLocked(t, family, sizePx, bold);
}

std::u16string familyDrawnFor(std::u16string_view family) {
    Table& t = table();
    const std::lock_guard<std::mutex> hold(t.lock);
    return drawnFor(t, family);
}

void releaseFonts() {
    Table& t = table();
    const std::lock_guard<std::mutex> hold(t.lock);
    for (const ThreadFont& f : t.fonts) {
        flat::GdipDeleteFont(f.font);
    }
    for (const ThreadFamily& f : t.families) {
        flat::GdipDeleteFontFamily(f.family);
    }
    t.fonts.clear();
    t.families.clear();
    t.coverage.clear();   // installed fonts may change before drawing starts again
}
