#pragma once

#include "biquad.h"
#include "linkwitz_riley.h"

// One stereo sample split into three bands.
struct BandSplit {
    float lowL, lowR, midL, midR, highL, highR;
};

// Splits the stereo signal at two crossovers. The low band passes two all-pass sections at
// the high crossover so its phase lines up with the mid and high bands, which the high split
// has turned by that much; the three bands then sum back to an all-pass response.
struct CrossoverBank {
    LinkwitzRiley lowSplitLeft;
    LinkwitzRiley lowSplitRight;
    LinkwitzRiley highSplitLeft;
    LinkwitzRiley highSplitRight;
    Biquad lowAllPass[4];   // left 1, left 2, right 1, right 2

    // The effective crossovers after clamping: what the editor draws and the host reads back.
    SharedFloat lowCrossoverHz = 260.0f;
    SharedFloat highCrossoverHz = 4000.0f;
    SharedFloat sampleRate = 44100.0f;

    // Clamps, stores and redesigns all twenty sections; the states are kept, so a live change
    // takes effect on the next sample without a reset.
    void setFrequencies(float lowHz, float highHz);
    // Redesigns for a new rate and clears every state (called under the audio handshake).
    void setSampleRate(float rate);
    void clear();
    BandSplit split(float inL, float inR);
};

// The low-band all-pass sections use 0.7071 as written in float, a hair below 1/sqrt(2).
constexpr float lowBandAllPassQ = 0.7071f;
