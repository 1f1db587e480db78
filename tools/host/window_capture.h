#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// What a window shows, read back as a user would see it: the window paints its client area
// into a 32-bit bitmap (WM_PRINTCLIENT) or is copied from the screen, and the picture can be
// saved as PNG through GDI+.
struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;   // 0x00RRGGBB, top row first

    // Black outside the picture (and for a picture that could not be taken).
    std::uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return 0;
        }
        return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu;
    }
};

// False when the window has no client area or the bitmap cannot be made.
bool captureWindow(HWND window, WindowPixels& picture);
// The whole window as the screen shows it now (copied from its device context), for windows
// that only paint on WM_PAINT; false when it has no size or the bitmap cannot be made.
bool captureShownWindow(HWND window, WindowPixels& picture);
// Writes the picture as a PNG file (replaced); false when GDI+ cannot encode or write it.
bool savePng(const WindowPixels& picture, const std::wstring& path);
