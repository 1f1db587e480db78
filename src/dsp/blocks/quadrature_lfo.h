#pragma once

#include "dsp/blocks/setup_math.h"

// A recursive sine/cosine oscillator: two multiply-adds a sample, no table, no library call.
// The start phase is kept so every restart gives the same sequence.
struct QuadratureLfo {
    float k = 0.0f;   // 2 sin(pi * rate / sampleRate)
    float s = 0.0f;
    float c = 1.0f;
    float phase = 0.0f;   // radians

    void setup(float rateHz, float sampleRate, float startPhase) {
        k = 2.0f * setupSin(pi * rateHz / sampleRate);
        phase = startPhase;
    }
    void restart() {
        s = setupSin(phase);
        c = setupCos(phase);
    }
    float step() {
        s = s + k * c;
        c = c - k * s;
        return s;
    }
};
