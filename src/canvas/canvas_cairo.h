#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "canvas/canvas.h"

// The canvas on cairo, with text laid out by pango. It draws as the GDI+ canvas does: the same
// pixel centres (whole numbers until the quality asks for high-quality offsets), pens in design
// units, fills of rectangles, discs and boxes through the portable pixel blender, and text in
// pixel sizes with GDI+'s margins. The console's families are asked of fontconfig with a list
// of fallbacks, so text shows whatever the machine has.

// A canvas drawing on a cairo surface (the console's layers are ARGB32 image surfaces,
// premultiplied, the pixel layout of a 32-bit top-down DIB). The surface keeps the canvas's
// text layouts between canvases, so a canvas made for each frame lays out only new texts.
// Null when cairo cannot draw on the surface.
std::unique_ptr<Canvas> canvasOnSurface(cairo_surface_t* surface);

// The pango family list a Font's family is asked for: the family, then the fallbacks.
std::string fontFamilyList(const char16_t* family);
