/*
 * Turns a window into pixels in memory and pixels into a PNG file. Both capture functions work out
 * a size and hand a drawing step to one shared routine, which owns the GDI objects and copies the
 * result into the picture. They differ in the source: one asks the window to paint itself, the
 * other copies what is already displayed. Saving is separate and needs only the finished picture.
 */
#include "window_capture.h"

#include <gdiplus.h>

#include <cstring>

namespace flat = Gdiplus::DllExports;

namespace {

// A 32-bit top-down DIB of the size, selected into a fresh memory DC; fill draws into the DC
// and the pixels are copied out.
template <typename Fill>
bool captureInto(HWND window, int width, int height, WindowPixels& picture, Fill fill) {
    HDC screen = GetDC(window);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(window, screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, the order WindowPixels keeps.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc == nullptr || dib == nullptr) {
        if (dc != nullptr) {
            DeleteDC(dc);
        }
        return false;
    }
    HGDIOBJ previous = SelectObject(dc, dib);
    fill(dc);
    // GDI may batch drawing calls, so they must be finished before the bits are read directly.
    GdiFlush();
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * height);
    // Rows of 32-bit pixels need no padding, so one copy takes the whole image.
    std::memcpy(picture.pixels.data(), bits, picture.pixels.size() * sizeof(std::uint32_t));
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, previous);
    DeleteObject(dib);
    DeleteDC(dc);
    return true;
}

}  // namespace

bool captureWindow(HWND window, WindowPixels& picture) {
    RECT client{};
    if (!GetClientRect(window, &client) || client.right < 1 || client.bottom < 1) {
        return false;
    }
    return captureInto(window, client.right, client.bottom, picture, [window](HDC dc) {
        // SendMessageW returns only after the window has handled the message, so the painting is
        // done before the pixels are copied.
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    });
}

bool captureShownWindow(HWND window, WindowPixels& picture) {
    RECT r{};
    if (!GetWindowRect(window, &r) || r.right - r.left < 1 || r.bottom - r.top < 1) {
        return false;
    }
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    return captureInto(window, width, height, picture, [window, width, height](HDC dc) {
        // The window DC starts at the outer top-left corner, frame included, which matches the
        // size from GetWindowRect.
        HDC source = GetWindowDC(window);
        BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
        ReleaseDC(window, source);
    });
}

namespace {

bool pngEncoder(CLSID& clsid) {
    UINT count = 0;
    UINT bytes = 0;
    if (flat::GdipGetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) {
        return false;
    }
    // Sized in bytes, not entries: the MimeType strings lie in the same block behind the array, so
    // the buffer must live through the search.
    std::vector<unsigned char> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (flat::GdipGetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) {
        return false;
    }
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType != nullptr && std::wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

bool savePng(const WindowPixels& picture, const std::wstring& path) {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        return false;
    }
    bool saved = false;
    {
        // Opaque copy: the layers' alpha bytes mean nothing on screen.
        std::vector<std::uint32_t> opaque(picture.pixels.size());
        for (std::size_t i = 0; i < opaque.size(); ++i) {
            // With alpha 0 a pixel would be saved as transparent; 0x00112233 becomes 0xFF112233.
            opaque[i] = picture.pixels[i] | 0xFF000000u;
        }
        Gdiplus::GpBitmap* bitmap = nullptr;
        CLSID png{};
        // The bitmap uses the memory of opaque without copying it, so it is disposed of before
        // that vector goes away.
        if (pngEncoder(png) &&
            flat::GdipCreateBitmapFromScan0(picture.width, picture.height, picture.width * 4, PixelFormat32bppARGB,
                                            reinterpret_cast<BYTE*>(opaque.data()), &bitmap) == Gdiplus::Ok) {
            saved = flat::GdipSaveImageToFile(bitmap, path.c_str(), &png, nullptr) == Gdiplus::Ok;
            flat::GdipDisposeImage(bitmap);
        }
    }
    // Comes last, since GDI+ objects must be gone before shutdown.
    Gdiplus::GdiplusShutdown(token);
    return saved;
}
