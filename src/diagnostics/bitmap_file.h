#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// A composed frame as plain pixels: 32-bit ARGB values, rows from the top, `width` values
// per row with no padding.
struct FramePixels {
    int width = 0;
    int height = 0;
    const std::uint32_t* argb = nullptr;
};

constexpr int bitmapHeaderBytes = 54;   // file header 14 + information header 40

// The frame as a Windows bitmap file: 24 bits per pixel, rows bottom-up in blue-green-red
// order, each padded to a multiple of 4 bytes. Empty when the frame has no pixels.
std::string encodeBitmap(const FramePixels& frame);
// False when the frame has no pixels or the file cannot be written whole.
bool writeBitmapFile(const FramePixels& frame, const std::filesystem::path& path);
