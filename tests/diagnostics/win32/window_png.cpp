/*
 * The window's rectangle is copied from the screen into a bitmap, which GDI+ then encodes as a
 * PNG. Because the source is the screen and not the window, anything lying over the window is in
 * the picture too.
 */
#include "window_png.h"

#include <gdiplus.h>

bool saveWindowPng(HWND window, const std::filesystem::path& path) {
    RECT r{};
    if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top) {
        return false;
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != 0;
    // The bitmap must leave the device context before GDI+ may use it and before it can be
    // deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    bool saved = false;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (copied && Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
        {
            // The inner block destroys the image before GdiplusShutdown, after which no GDI+
            // object may be touched.
            Gdiplus::Bitmap image(bitmap, nullptr);
            // The PNG encoder's class identifier.
            const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
            saved = image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
        }
        Gdiplus::GdiplusShutdown(token);
    }
    DeleteObject(bitmap);
    return saved;
}
