#pragma once

#include <array>

// What the detuned voices are set up with at a rate: one design for the plain voices and
// their lanes.
struct DetuneVoicesDesign {
    float incUp = 0.0f;
    float incDown = 0.0f;
    float delayUp = 4.0f;     // samples, 4..1400
    float delayDown = 4.0f;   // samples, 4..1400
    float window = 64.0f;     // samples, 64..4746.24
};
DetuneVoicesDesign designDetuneVoices(float sampleRate, float cents, float delayUpMs,
                                      float delayDownMs, float windowMs);
// Where the phases of the two voices start after a clear.
constexpr float detuneUpStartPhase = 0.0f;
constexpr float detuneDownStartPhase = 0.25f;

// Two Doppler voices on one delay line: one rises and one falls in pitch by a few cents.
// Each voice reads two taps half a cycle apart and crossfades them with a raised cosine,
// so the jump at the wrap of its sweeping delay is silent.
struct DetuneVoices {
    static constexpr int capacity = 8192;

    std::array<float, capacity> buffer{};
    int writeIndex = 0;
    float phaseUp = detuneUpStartPhase;
    float phaseDown = detuneDownStartPhase;
    float incUp = 0.0f;
    float incDown = 0.0f;
    float delayUp = 4.0f;     // samples, 4..1400
    float delayDown = 4.0f;   // samples, 4..1400
    float window = 64.0f;     // samples, 64..4746.24

    struct Pair {
        float up;
        float down;
    };

    void setup(float sampleRate, float cents, float delayUpMs, float delayDownMs, float windowMs) {
        setup(designDetuneVoices(sampleRate, cents, delayUpMs, delayDownMs, windowMs));
    }
    void setup(const DetuneVoicesDesign& design);
    void clear();
    // Keeps the line current while the owner's spread is off; the phases hold.
    void write(float x) {
        buffer[writeIndex] = x;
        writeIndex = (writeIndex + 1) & (capacity - 1);
    }
    Pair process(float x);
};
