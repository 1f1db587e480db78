#pragma once

#include <cstdint>

#include "biquad.h"
#include "biquad_lanes.h"
#include "design_counter.h"
#include "frequency_glide.h"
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

    // The effective crossovers after clamping: what the editor draws and the host reads back,
    // and what the sections glide to (see FrequencyGlide).
    SharedFloat lowCrossoverHz = 260.0f;
    SharedFloat highCrossoverHz = 4000.0f;
    SharedFloat sampleRate = 44100.0f;

    // The twenty sections once more, as the vector lanes splitLanes runs, with their own
    // states and a copy of the sections' coefficients taken at each design step. Stage 1 and
    // stage 2 of a split have the lanes left low-pass, left high-pass, right low-pass, right
    // high-pass; the all-passes have the lanes left, right.
    BiquadLanes lowSplitLanes[2];
    BiquadLanes highSplitLanes[2];
    BiquadLanes lowAllPassLanes[2];
    DesignCounter designs;   // counts the changes of the two stored crossovers
    FrequencyGlide glide;    // the low and high crossover the sections are designed at

    // Clamps and stores; the audio thread glides the twenty sections' design there, their
    // states kept, so a live change takes effect without a reset and without a burst.
    void setFrequencies(float lowHz, float highHz);
    // Designs for a new rate at the stored crossovers and clears every state (called under
    // the audio handshake).
    void setSampleRate(float rate);
    // Clears every state (under the audio handshake, or on the audio thread); the next
    // sample starts at the stored crossovers' design.
    void clear();
    // The plain form, on the Biquads.
    BandSplit split(float inL, float inR);
    // The same bands bit for bit, on the lanes; the engine's path. A bank keeps to one of the
    // two, since each advances only its own states.
    BandSplit splitLanes(float inL, float inR);
    // splitLanes for each sample of a block, lane b of bandL and bandR being band b (lane 3
    // is zero), with the coefficients refreshed once for the block; wideLanes: in 256-bit
    // registers, the stages skewed (see crossover_bank_wide.h), the same bits.
    void splitBlock(const float* inL, const float* inR, Float4* bandL, Float4* bandR, int frames,
                    bool wideLanes);

private:
    // The twenty sections' design at two crossovers.
    void design(float lowHz, float highHz);
    // One step of the glide (audio thread); true when the sections were redesigned.
    bool designStep();
    // The lanes' coefficients from the sections.
    void copyLanes();
    // (low left, low right, 0, 0) and (mid left, high left, mid right, high right).
    void splitStep(float inL, float inR, Float4& lowBand, Float4& upper);
};

// The low-band all-pass sections use 0.7071 as written in float, a hair below 1/sqrt(2).
constexpr float lowBandAllPassQ = 0.7071f;
