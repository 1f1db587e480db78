#pragma once

#include <cmath>

// Set-up arithmetic (filter designs, smoothing coefficients): the C library's
// double-precision functions, rounded once to float. That gives the correctly rounded
// single-precision result on every C runtime, so the Linux and Windows builds design
// identical coefficients although their float functions differ in the last bit.
inline float setupSin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float setupCos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float setupExp(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }
inline float setupPow(float base, float exponent) {
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}
inline float setupLog10(float x) { return static_cast<float>(std::log10(static_cast<double>(x))); }

// The one-pole smoothing coefficient for a time constant: 1 - exp(-1 / (rate * seconds)).
inline float smoothingCoefficient(float sampleRate, float seconds) {
    return 1.0f - setupExp(-1.0f / (sampleRate * seconds));
}

// Every rate-dependent set-up treats a rate that is not above 8000 Hz (or NaN) as 44100 Hz.
inline float guardSampleRate(float rate) { return rate > 8000.0f ? rate : 44100.0f; }

constexpr float twoPi = 6.28318548f;   // 2*pi as float
constexpr float pi = 3.14159274f;
constexpr float butterworthQ = 0.70710677f;   // 1/sqrt(2) as float
constexpr float invSqrt2 = 0.70710677f;       // the mid/side scale

// x limited to low..high (a NaN stays NaN; callers that can see one guard it themselves).
inline float limited(float x, float low, float high) {
    if (x < low) {
        return low;
    }
    return x > high ? high : x;
}
