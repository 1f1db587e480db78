#pragma once

#include <algorithm>

#include "dsp/blocks/setup_math.h"

// The coefficient of a one-pole low-pass; the corner is kept below 0.45 of the rate.
inline float onePoleCoefficient(float cornerHz, float sampleRate) {
    return 1.0f - setupExp(-twoPi * std::min(0.45f * sampleRate, cornerHz) / sampleRate);
}

// A one-pole low-pass: state follows the input by a fixed fraction each sample.
struct OnePole {
    float coefficient = 1.0f;
    float state = 0.0f;

    void setup(float cornerHz, float sampleRate) {
        coefficient = onePoleCoefficient(cornerHz, sampleRate);
    }
    void clear() { state = 0.0f; }
    float process(float x) { return state += (x - state) * coefficient; }
};
