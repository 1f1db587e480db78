/*
 * Makes, frees and copies between off-screen layers, each a memory DC with a 32-bit DIB section
 * selected into it. The layer's fields record how far the making got, and freeBackBuffer releases
 * by them.
 */
#include "editor/back_buffer.h"

#include <windows.h>

#include <algorithm>

void makeBackBuffer(BackBuffer& layer, void* compatibleDc, int width, int height) {
    HDC dc = CreateCompatibleDC(static_cast<HDC>(compatibleDc));
    layer.dc = dc;
    if (dc == nullptr) {
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    layer.dib = dib;
    if (dib == nullptr) {
        return;
    }
    // The displaced bitmap is kept because it must go back before the DIB can be deleted.
    layer.previous = SelectObject(dc, dib);
    // Set last, so a nonzero size means a complete layer.
    layer.width = width;
    layer.height = height;
}

void freeBackBuffer(BackBuffer& layer) {
    if (layer.dc != nullptr && layer.previous != nullptr) {
        SelectObject(static_cast<HDC>(layer.dc), static_cast<HGDIOBJ>(layer.previous));
    }
    if (layer.dib != nullptr) {
        DeleteObject(static_cast<HGDIOBJ>(layer.dib));
    }
    if (layer.dc != nullptr) {
        DeleteDC(static_cast<HDC>(layer.dc));
    }
    layer = BackBuffer{};
}

void copyLayerPixels(const BackBuffer& from, BackBuffer& to, int x0, int y0, int x1, int y1) {
    const int left = std::max(x0, 0), top = std::max(y0, 0);
    // A copy of [-5, 20) between layers 10 wide becomes [0, 10); an empty remainder copies
    // nothing.
    const int right = std::min({x1, from.width, to.width}), bottom = std::min({y1, from.height, to.height});
    if (from.dc == nullptr || to.dc == nullptr || right <= left || bottom <= top) {
        return;
    }
    BitBlt(static_cast<HDC>(to.dc), left, top, right - left, bottom - top, static_cast<HDC>(from.dc), left, top,
           SRCCOPY);
}
