#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "diagnostics/bitmap_file.h"

// The pixels of a GDI bitmap (the editor's composition layer) as a capture takes them.
struct CopiedFrame {
    std::vector<std::uint32_t> argb;   // rows from the top
    FramePixels frame;                 // points into argb; empty when nothing could be read

    CopiedFrame() = default;
    CopiedFrame(const CopiedFrame&) = delete;   // a copy's frame would point into the original
    CopiedFrame& operator=(const CopiedFrame&) = delete;
    CopiedFrame(CopiedFrame&&) = default;
    CopiedFrame& operator=(CopiedFrame&&) = default;
};

// Copies the bitmap's full size through a compatible memory DC of dc and reads it back as
// 32-bit rows. Empty when bitmap or dc is null or the size or pixels cannot be read.
CopiedFrame copyFramePixels(HBITMAP bitmap, HDC dc);
