/*
 * Makes and frees a drawing layer on Win32: a memory DC with a 32-bit DIB section selected into
 * it, so GDI+ draws on the same pixels the program reads directly. finishLayerDrawing comes
 * between drawing and direct access.
 */
#include "editor/back_buffer.h"

#include <windows.h>

#include "canvas/canvas_gdiplus.h"

// The fields are overwritten without being released, so a layer that holds objects goes through
// freeBackBuffer first.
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
    if (dib == nullptr || bits == nullptr) {
        return;
    }
    layer.previous = SelectObject(dc, dib);
    layer.pixels = static_cast<std::uint8_t*>(bits);
    layer.stride = width * 4;   // 32-bit rows need no padding
    layer.width = width;
    layer.height = height;
}

void freeBackBuffer(BackBuffer& layer) {
    // GDI can't delete a bitmap that is still selected into a DC, so the DC's first bitmap goes
    // back in before the DIB is deleted.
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

std::unique_ptr<Canvas> canvasOnLayer(BackBuffer& layer) { return canvasOnDc(layer.dc); }

// GDI may batch drawing on a DIB section: the bits are final only after a flush.
void finishLayerDrawing(const BackBuffer&) { GdiFlush(); }

void layerPixelsChanged(BackBuffer&) {}
