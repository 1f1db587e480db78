#pragma once

#include <memory>

#include "canvas/canvas.h"
#include "editor/editor_state.h"

// The drawing layers: what each window system supplies (Win32: back_buffer.cpp, a memory DC
// holding a DIB section; X11: x11/image_layer.cpp, a cairo image surface) and the portable
// pixel copy between two layers.

// Makes a layer of the given pixel size (compatible with a device context on Windows; the
// argument is unused elsewhere). On failure the fields that could be made are set and the
// size and pixels are left empty, so the next paint tries again.
void makeBackBuffer(BackBuffer& layer, void* compatible, int width, int height);
// Frees what the layer holds and zeroes the fields. An empty layer is left as it is.
void freeBackBuffer(BackBuffer& layer);
// A canvas drawing on the layer; null when the window system cannot draw on it.
std::unique_ptr<Canvas> canvasOnLayer(BackBuffer& layer);
// Before the layer's pixels are read or written directly: drawing still queued is done.
void finishLayerDrawing(const BackBuffer& layer);
// After the layer's pixels were written directly: the drawing library forgets what it cached.
void layerPixelsChanged(BackBuffer& layer);

// Copies the pixels [x0, x1) x [y0, y1) of one layer to the same place in another, cut to
// both layers.
void copyLayerPixels(const BackBuffer& from, BackBuffer& to, int x0, int y0, int x1, int y1);
