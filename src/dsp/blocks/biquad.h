#pragma once

#include "dsp/blocks/relaxed.h"

// One second-order section in transposed direct form II. The coefficients are designed at
// set-up (under the audio handshake) and, for the crossover and the sub-bass mono, by the
// audio thread itself as their frequencies glide; they stay relaxed shared values, so a
// reader on another thread (a test, the editor) sees each whole. The two states belong to
// the audio thread.
struct Biquad {
    SharedFloat b0 = 1.0f;   // a fresh section passes its input
    SharedFloat b1 = 0.0f;
    SharedFloat b2 = 0.0f;
    SharedFloat a1 = 0.0f;
    SharedFloat a2 = 0.0f;
    float z1 = 0.0f;
    float z2 = 0.0f;

    float process(float x) {
        const float y = b0.load() * x + z1;
        z1 = b1.load() * x - a1.load() * y + z2;
        z2 = b2.load() * x - a2.load() * y;
        return y;
    }
    void clear() { z1 = z2 = 0.0f; }
    // Another section's design (its five coefficients); the states stay.
    void takeDesign(const Biquad& from) {
        b0 = from.b0;
        b1 = from.b1;
        b2 = from.b2;
        a1 = from.a1;
        a2 = from.a2;
    }
};

// The designs rewrite the five coefficients and leave the states as they are, so a live
// change does not click. The rate and frequency guards sit here, not in process().
void designLowPass(Biquad& section, float hz, float q, float rate);
void designHighPass(Biquad& section, float hz, float q, float rate);
void designAllPass(Biquad& section, float hz, float q, float rate);
// Band-pass with a constant 0 dB peak at Q = 2.2, for the meter's analysis bank.
void designBandPass(Biquad& section, float hz, float rate);
