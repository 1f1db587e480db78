#pragma once

#include <array>

#include "dsp/blocks/quadrature_lfo.h"

// What a modulated all-pass is set up with at a rate: one design for the plain line and for
// its lanes. The oscillator stands at its start phase.
struct ModulatedAllpassDesign {
    float baseDelay = 4.0f;   // samples, 4..992
    float modDepth = 0.0f;    // samples, 0..min(0.45 baseDelay, 24)
    float gain = 0.0f;        // -0.68..+0.68
    QuadratureLfo lfo;
};
ModulatedAllpassDesign designModulatedAllpass(float sampleRate, float baseMs, float depthSamples,
                                              float rateHz, float gainValue, float startPhase);

// A Schroeder all-pass on a slowly modulated delay line: diffuses without colouring.
struct ModulatedAllpass {
    static constexpr int capacity = 1024;

    std::array<float, capacity> buffer{};
    int writeIndex = 0;
    float baseDelay = 4.0f;   // samples, 4..992
    float modDepth = 0.0f;    // samples, 0..min(0.45 baseDelay, 24)
    float gain = 0.0f;        // -0.68..+0.68
    QuadratureLfo lfo;

    void setup(float sampleRate, float baseMs, float depthSamples, float rateHz, float gainValue,
               float startPhase) {
        setup(designModulatedAllpass(sampleRate, baseMs, depthSamples, rateHz, gainValue,
                                     startPhase));
    }
    void setup(const ModulatedAllpassDesign& design);
    void clear();
    float process(float x);
};
