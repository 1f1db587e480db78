#pragma once

// Xlib for the X11 glue. Xlib names its font id type `Font`, as the canvas names its font
// description: Xlib's is renamed while its headers are read, so both can be used in one file.
#define Font XlibFont
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef Font
