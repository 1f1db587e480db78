#pragma once

#include <cstdint>

#include "canvas/pixel_blender.h"

// What kept drawings (Canvas::drawKept) left on a backend's pixels, so that the same drawing on
// the same pixels is put back instead of drawn again. A few are kept per thread, the latest
// first; a drawing is only put back when the pixels under it are, byte for byte, those it
// started from, so a stale entry can only cost a fresh drawing, never a wrong picture.

// Everything a kept drawing's pixels depend on besides the pixels under it.
struct KeptDrawingKey {
    const std::uint8_t* row0 = nullptr;   // the layer drawn on
    long stride = 0;
    PixelBox box{};            // the device pixels it may touch
    std::uint64_t calls = 0;   // the fingerprint of its drawing calls
    float transform[6] = {};   // the backend's state it starts from
    float centreOffset = 0.0f;
    int quality = 0;
};

// Puts back what the drawing left last time and answers true, when the pixels in key.box are
// those it started from then; false (nothing changed) otherwise.
bool putBackKept(const PixelRows& p, const KeptDrawingKey& key);
// Around drawing it afresh: the pixels it starts from, then what it leaves.
void keepStart(const PixelRows& p, const KeptDrawingKey& key);
void keepResult(const PixelRows& p, const KeptDrawingKey& key);
// Forgets everything kept (when drawing stops).
void releaseKept();
