#pragma once

#include <cstdint>
#include <vector>

// What a window shows, read back as a user would see it: 0x00RRGGBB pixels, top row first.
struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;   // 0x00RRGGBB, top row first

    // Black outside the picture (and for a picture that could not be taken).
    std::uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return 0;
        }
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)] &
               0xFFFFFFu;
    }
};
