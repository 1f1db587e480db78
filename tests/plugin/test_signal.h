#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// The few signals the plug-in tests feed a host's buffers with.
namespace testhost {

// Deterministic white noise in [-1, 1), the same on every build.
struct Noise {
    std::uint32_t state = 22222u;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
};

inline std::vector<float> sine(double hz, double rate, int frames, double amplitude = 0.5) {
    std::vector<float> x(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(amplitude * std::sin(6.283185307179586 * hz * static_cast<double>(i) / rate));
    }
    return x;
}

inline float peak(const std::vector<float>& x) {
    float p = 0.0f;
    for (const float v : x) {
        p = std::fabs(v) > p ? std::fabs(v) : p;
    }
    return p;
}

inline bool allFinite(const std::vector<float>& x) {
    for (const float v : x) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

}  // namespace testhost
