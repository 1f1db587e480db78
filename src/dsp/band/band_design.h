#pragma once

#include "dsp/blocks/biquad.h"
#include "dsp/blocks/detune_voices.h"
#include "dsp/blocks/harmonic_exciter.h"
#include "dsp/blocks/modulated_allpass.h"
#include "dsp/blocks/quadrature_lfo.h"

// The history the depth reflections read, in samples (a power of two).
inline constexpr int bandHistoryCapacity = 8192;
// The centre each band's phase-turning all-passes sit around.
inline constexpr float bandCentreHz[3] = {120.0f, 1200.0f, 7500.0f};

// Everything one band is set up with at a rate, from its row of the voicing: the one design
// that the plain band processor and each stage of the band lanes take their settings from.
// The oscillators stand at their start phases.
struct BandDesign {
    float sampleRate = 44100.0f;
    float smoothing = 1.0f;      // 4 ms one-pole of the smoothed controls
    float statCoeff = 1.0f;      // 25 ms
    float attackCoeff = 1.0f;    // 15 ms
    float releaseCoeff = 1.0f;   // 90 ms
    Biquad rotateLow;            // all-pass at 0.72 centre
    Biquad rotateHigh;           // all-pass at 1.48 centre

    ModulatedAllpassDesign chainA[4];   // spread diffuser, first chain
    ModulatedAllpassDesign chainB[4];   // spread diffuser, second chain
    DetuneVoicesDesign voices;

    ModulatedAllpassDesign widthLine;
    float exciteAmount = 0.0f;
    HarmonicExciterDesign exciter;

    float tapDelay[8] = {};     // samples
    float tapModDepth = 0.0f;   // samples
    QuadratureLfo depthLfo;
    float earlyCoeff = 1.0f;   // the one-poles at 5800, 2200 and 9500 Hz
    float crossCoeff = 1.0f;
    float airCoeff = 1.0f;
    float airDamping = 0.0f;   // per unit of depth; 0 = the air filters do not run
};
BandDesign designBand(float rate, float centreHz, int index);
