#pragma once

#include <cmath>

#include "dsp/engine/spatial_meter.h"

// Tones for the meter's analysis at the rate its tests run at, and the frequency each of its
// bands answers to.
namespace metertest {

constexpr float rate = 48000.0f;

inline float tone(float hz, int n, float amplitude) {
    const double phase = 6.283185307179586 * static_cast<double>(hz) * static_cast<double>(n) /
                         static_cast<double>(rate);
    return amplitude * static_cast<float>(std::sin(phase));
}

// Each band's sections advance on every fourth sample while designed for the full rate,
// so a band answers to a quarter of its design frequency.
inline float effectiveCentreHz(const SpatialMeter& meter, int band) { return meter.bandFrequencyHz[band] / 4.0f; }

}  // namespace metertest
