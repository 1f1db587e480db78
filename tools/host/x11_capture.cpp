/*
 * Reads a window's pixels back from the X server, converts each one from the visual's channel
 * masks to 8-bit RGB in a cairo image surface, and has cairo write that surface as a PNG. The
 * XImage and the surface live only within one call, and both are released whether or not the write
 * succeeds.
 */
#include "x11_capture.h"

#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>

namespace {

// One colour channel of a pixel scaled to 8 bits, whatever the visual's mask (24-bit
// TrueColor on Xvfb and most screens: 0xFF0000, 0xFF00, 0xFF).
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    // A zero mask has no set bit, so the shift loop below would never find one and the division by
    // top would have no divisor.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    const unsigned long top = mask >> shift;
    // Adding top / 2 rounds to nearest. With mask 0x7E0, shift is 5 and top 63, so a field of 32
    // gives (8160 + 31) / 63 = 130; an 8-bit field comes out unchanged.
    return static_cast<std::uint32_t>((((pixel & mask) >> shift) * 255u + top / 2) / top);
}

}   // namespace

bool saveWindowPng(Display* display, Window window, const std::string& path,
                   WindowPicture& picture) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width < 1 ||
        attributes.height < 1) {
        return false;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, image->width, image->height);
    bool saved = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (saved) {
        cairo_surface_flush(surface);
        unsigned char* rows = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < image->height; ++y) {
            // The stride is in bytes and may exceed width * 4, so each row is located in bytes
            // before the cast.
            auto* row =
                reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                row[x] = channel(pixel, image->red_mask) << 16 |
                         channel(pixel, image->green_mask) << 8 | channel(pixel, image->blue_mask);
            }
        }
        // Cairo has to be told that its memory was written directly before it reads the surface
        // again.
        cairo_surface_mark_dirty(surface);
        saved = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    }
    picture.width = image->width;
    picture.height = image->height;
    cairo_surface_destroy(surface);
    XDestroyImage(image);
    return saved;
}
