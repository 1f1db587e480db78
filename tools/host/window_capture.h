#pragma once

#include <windows.h>

#include <string>

#include "window_pixels.h"

// The window paints its client area into a 32-bit bitmap (WM_PRINTCLIENT) or is copied from
// the screen, and the picture can be saved as PNG through GDI+.

// False when the window has no client area or the bitmap cannot be made.
bool captureWindow(HWND window, WindowPixels& picture);
// The whole window as the screen shows it now (copied from its device context), for windows
// that only paint on WM_PAINT; false when it has no size or the bitmap cannot be made.
bool captureShownWindow(HWND window, WindowPixels& picture);
// Writes the picture as a PNG file (replaced); false when GDI+ cannot encode or write it.
bool savePng(const WindowPixels& picture, const std::wstring& path);
