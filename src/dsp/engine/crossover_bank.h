#pragma once

#include <cstdint>

#include "dsp/blocks/biquad.h"
#include "dsp/lanes/biquad_lanes.h"
#include "dsp/blocks/frequency_glide.h"
#include "dsp/blocks/linkwitz_riley.h"
#include "dsp/engine/spatial_controls.h"

// One stereo sample split into three bands.
struct BandSplit {
    float lowL, lowR, midL, midR, highL, highR;
};

// The sections of a crossover at two frequencies: one Linkwitz-Riley split at each and the
// low band's all-pass at the high one. Sections of one shape at one frequency share one
// design, so this is the whole design of the bank, plain or in lanes.
struct CrossoverDesign {
    LinkwitzRiley low;
    LinkwitzRiley high;
    Biquad allPass;
};
void designCrossover(CrossoverDesign& d, float lowHz, float highHz, float rate);

// Splits the stereo signal at the two crossovers of its controls. The low band passes two
// all-pass sections at the high crossover so its phase lines up with the mid and high bands,
// which the high split has turned by that much; the three bands then sum back to an all-pass
// response. The twenty sections run as vector lanes: stage 1 and stage 2 of a split have the
// lanes left low-pass, left high-pass, right low-pass, right high-pass; the all-passes have
// the lanes left, right.
struct CrossoverBank {
    BiquadLanes lowSplitLanes[2];
    BiquadLanes highSplitLanes[2];
    BiquadLanes lowAllPassLanes[2];
    SharedFloat sampleRate = 44100.0f;
    FrequencyGlide glide;   // the low and high crossover the sections are designed at

    // Designs for a new rate at the stored crossovers and clears every state (called under
    // the audio handshake).
    void setSampleRate(CrossoverControls& c, float rate);
    // Clears every state (under the audio handshake, or on the audio thread); the next
    // sample starts at the stored crossovers' design.
    void clear();
    // One sample, gliding the design towards the controls' crossovers.
    BandSplit splitSample(CrossoverControls& c, float inL, float inR);
    // splitSample for each sample of a piece, lane b of bandL and bandR being band b (lane 3
    // is zero), with the design's steps taken as they fall; useWide: in 256-bit registers,
    // the stages skewed (see crossover_bank_wide.h), the same bits.
    void splitPiece(CrossoverControls& c, const float* inL, const float* inR, Float4* bandL,
                    Float4* bandR, int frames, bool useWide);

private:
    // The twenty sections' design at two crossovers.
    void design(float lowHz, float highHz);
    // One step of the glide (audio thread); true when the sections were redesigned.
    bool designStep(CrossoverControls& c);
    // (low left, low right, 0, 0) and (mid left, high left, mid right, high right).
    void splitStep(float inL, float inR, Float4& lowBand, Float4& upper);
};

// The low-band all-pass sections use 0.7071 as written in float, a hair below 1/sqrt(2).
constexpr float lowBandAllPassQ = 0.7071f;
