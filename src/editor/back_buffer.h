#pragma once

#include "editor/editor_state.h"

// Makes a layer of the given pixel size compatible with a device context: a memory DC
// holding a 32-bit top-down DIB section. On failure the fields that could be made are set
// and the size is left 0, so the next paint tries again.
void makeBackBuffer(BackBuffer& layer, void* compatibleDc, int width, int height);
// Puts the displaced bitmap back, deletes the DIB and the DC, zeroes the fields. An empty
// layer is left as it is.
void freeBackBuffer(BackBuffer& layer);
// Copies the pixels [x0, x1) x [y0, y1) of one layer to the same place in another, cut to
// both layers.
void copyLayerPixels(const BackBuffer& from, BackBuffer& to, int x0, int y0, int x1, int y1);
