/*
 * Copies what a device context shows into a bitmap of its own and reads that back as pixels. The
 * bitmap argument supplies just the size while the pixels come from dc, so the bitmap has to be
 * selected into dc when this is called.
 */
#include "diagnostics/win32/frame_pixels.h"

CopiedFrame copyFramePixels(HBITMAP bitmap, HDC dc) {
    CopiedFrame copied;
    BITMAP size{};
    if (bitmap == nullptr || dc == nullptr || GetObjectW(bitmap, sizeof size, &size) == 0 || size.bmWidth <= 0 ||
        size.bmHeight == 0) {
        return copied;
    }
    const int width = size.bmWidth;
    const int height = size.bmHeight < 0 ? -size.bmHeight : size.bmHeight;
    // A copy, so the layer may stay selected into dc while it is read.
    HDC memory = CreateCompatibleDC(dc);
    // Made from dc, not from the new memory context: that one starts with a monochrome bitmap, and
    // the copy would be monochrome too.
    HBITMAP copy = CreateCompatibleBitmap(dc, width, height);
    bool read = false;
    if (memory != nullptr && copy != nullptr) {
        HGDIOBJ previous = SelectObject(memory, copy);
        if (BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY)) {
            // GetDIBits needs the bitmap to be selected into no context, so it is taken out before
            // the read.
            SelectObject(memory, previous);
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = width;
            info.bmiHeader.biHeight = -height;   // rows from the top
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            // At 32 bits a pixel the rows have no padding, so an 800 by 600 frame fills exactly
            // 480000 elements.
            copied.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            // The result is the number of rows copied; fewer than height counts as a failure.
            read = GetDIBits(memory, copy, 0, static_cast<UINT>(height), copied.argb.data(), &info, DIB_RGB_COLORS) ==
                   height;
        } else {
            SelectObject(memory, previous);
        }
    }
    if (copy != nullptr) {
        DeleteObject(copy);
    }
    if (memory != nullptr) {
        DeleteDC(memory);
    }
    if (!read) {
        copied.argb.clear();
        return copied;
    }
    // Set after the last resize, which could have moved the pixels away from this pointer.
    copied.frame = {width, height, copied.argb.data()};
    return copied;
}
