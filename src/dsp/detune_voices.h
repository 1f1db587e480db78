#pragma once

#include <array>

// Two Doppler voices on one delay line: one rises and one falls in pitch by a few cents.
// Each voice reads two taps half a cycle apart and crossfades them with a raised cosine,
// so the jump at the wrap of its sweeping delay is silent.
struct DetuneVoices {
    static constexpr int capacity = 8192;

    std::array<float, capacity> buffer{};
    int writeIndex = 0;
    float phaseUp = 0.0f;
    float phaseDown = 0.25f;
    float incUp = 0.0f;
    float incDown = 0.0f;
    float delayUp = 4.0f;     // samples, 4..1400
    float delayDown = 4.0f;   // samples, 4..1400
    float window = 64.0f;     // samples, 64..4746.24

    struct Pair {
        float up;
        float down;
    };

    void setup(float sampleRate, float cents, float delayUpMs, float delayDownMs, float windowMs);
    void clear();
    // Keeps the line current while the owner's spread is off; the phases hold.
    void write(float x) {
        buffer[writeIndex] = x;
        writeIndex = (writeIndex + 1) & (capacity - 1);
    }
    Pair process(float x);
};
