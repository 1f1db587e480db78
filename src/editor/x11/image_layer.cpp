// The drawing layers on X11: cairo ARGB32 image surfaces, whose pixels the frame composition
// copies directly and the window glue puts on the screen.
#include <cairo.h>

#include "canvas/canvas_cairo.h"
#include "editor/back_buffer.h"

namespace {

cairo_surface_t* surfaceOf(const BackBuffer& layer) {
    return static_cast<cairo_surface_t*>(layer.dib);
}

}   // namespace

void makeBackBuffer(BackBuffer& layer, void*, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);   // an error surface is a static object: harmless
        return;
    }
    layer.dib = surface;
    layer.pixels = cairo_image_surface_get_data(surface);
    layer.stride = cairo_image_surface_get_stride(surface);
    layer.width = width;
    layer.height = height;
}

void freeBackBuffer(BackBuffer& layer) {
    if (cairo_surface_t* surface = surfaceOf(layer)) {
        cairo_surface_destroy(surface);
    }
    layer = BackBuffer{};
}

std::unique_ptr<Canvas> canvasOnLayer(BackBuffer& layer) {
    cairo_surface_t* surface = surfaceOf(layer);
    return surface != nullptr ? canvasOnSurface(surface) : nullptr;
}

void finishLayerDrawing(const BackBuffer& layer) {
    if (cairo_surface_t* surface = surfaceOf(layer)) {
        cairo_surface_flush(surface);
    }
}

void layerPixelsChanged(BackBuffer& layer) {
    if (cairo_surface_t* surface = surfaceOf(layer)) {
        cairo_surface_mark_dirty(surface);
    }
}
