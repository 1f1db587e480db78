#pragma once

#include <cstdint>
#include <cstdlib>

// Tells a double-click from two clicks where the window system reports only presses (X11):
// a second press within the time and distance a desktop allows by default.
struct DoubleClick {
    static constexpr std::uint64_t maxGapMs = 400;
    static constexpr int maxDistancePx = 4;

    std::uint64_t lastPressMs = 0;
    int lastX = 0;
    int lastY = 0;
    bool armed = false;   // a first press waits for its second

    // One press of the main button at a window position; true when it completes a
    // double-click (a third press then starts afresh).
    bool press(std::uint64_t nowMs, int x, int y) {
        const bool second = armed && nowMs - lastPressMs <= maxGapMs &&
                            std::abs(x - lastX) <= maxDistancePx &&
                            std::abs(y - lastY) <= maxDistancePx;
        armed = !second;
        lastPressMs = nowMs;
        lastX = x;
        lastY = y;
        return second;
    }
};
