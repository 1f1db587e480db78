#pragma once

#include <windows.h>

#include <gdiplus.h>

#include <string>
#include <string_view>

// The GDI+ fonts the canvas draws with, made once and kept while drawing is started, so a
// frame makes no font. A family that the system does not have is resolved once to one that
// exists: GDI+'s generic sans-serif family, else the first installed TrueType sans-serif
// family of regular weight, else any installed family, so text never goes missing in a
// Windows (or Wine) installation without the family the console names.
//
// GDI+ objects may be used by one thread at a time, so every thread that draws gets fonts of
// its own. Everything is deleted by releaseFonts, which stopDrawing calls before GDI+ stops.

// The font of that family, pixel size and weight for the text; null when not even a fallback
// exists. A text with a character beyond ASCII that the family has no glyph for is drawn in
// an installed sans-serif family that has them all, where there is one.
Gdiplus::GpFont* fontFor(std::u16string_view family, float sizePx, bool bold,
                         std::u16string_view text);

// The family a named family resolves to ("" when none): what fontFor draws with.
std::u16string familyDrawnFor(std::u16string_view family);

void releaseFonts();
