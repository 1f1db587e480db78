#pragma once

// Four-point Catmull-Rom read from a circular buffer of mask + 1 samples. writeIndex is
// the slot of the current sample; delay is in samples behind it. Every read lies between
// 2 and mask - 3 samples back, so the four points never touch the slot being written.
inline float readCubic(const float* buffer, int mask, int writeIndex, float delay) {
    float d = delay;
    if (!(d >= 2.0f)) {   // below 2, or NaN from a broken modulator
        d = 2.0f;
    } else if (d > static_cast<float>(mask - 3)) {
        d = static_cast<float>(mask - 3);
    }
    const int i = static_cast<int>(d);
    const float t = d - static_cast<float>(i);
    const int n = writeIndex - i;
    const float y0 = buffer[(n + 1) & mask];
    const float y1 = buffer[n & mask];
    const float y2 = buffer[(n - 1) & mask];
    const float y3 = buffer[(n - 2) & mask];
    return (((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) + (1.5f * (y1 - y2) + 0.5f * (y3 - y0)) * t) * t +
            0.5f * (y2 - y0)) * t + y1;
}
