#pragma once

#include <array>

#include "dsp/band/band_design.h"
#include "dsp/blocks/biquad.h"
#include "dsp/blocks/detune_voices.h"
#include "dsp/blocks/harmonic_exciter.h"
#include "dsp/blocks/modulated_allpass.h"
#include "dsp/blocks/one_pole.h"
#include "dsp/blocks/quadrature_lfo.h"
#include "dsp/engine/spatial_controls.h"

// Reshapes the stereo image of one band: gravity, phase recovery, mono spread, width (with
// diffusion and harmonics above 100 %) and depth reflections, plus mute, at its controls'
// targets, gliding the controls' smoothed values towards them. The straightforward scalar
// form of the band lanes, for the reference engine.
struct BandProcessor {
    static constexpr int historyCapacity = bandHistoryCapacity;

    float smoothing = 1.0f;   // 4 ms one-pole

    float exciteAmount = 0.0f;
    float airDamping = 0.0f;

    std::array<float, historyCapacity> historyLeft{};   // the band's output before depth
    std::array<float, historyCapacity> historyRight{};
    int historyIndex = 0;
    float tapDelay[8] = {};     // samples
    float tapModDepth = 0.0f;   // samples
    QuadratureLfo depthLfo;

    OnePole earlyLeft;      // 5800 Hz
    OnePole earlyRight;     // 5800 Hz
    OnePole crossToLeft;    // 2200 Hz
    OnePole crossToRight;   // 2200 Hz
    OnePole airLeft;        // 9500 Hz
    OnePole airRight;       // 9500 Hz

    ModulatedAllpass chainA[4];   // spread diffuser, first chain
    ModulatedAllpass chainB[4];   // spread diffuser, second chain
    DetuneVoices voices;

    float statLR = 0.0f;   // smoothed L*R, L^2, R^2 for phase recovery
    float statLL = 0.0f;
    float statRR = 0.0f;
    float statCoeff = 1.0f;      // 25 ms
    float envelope = 0.0f;       // phase-recovery amount applied now
    float attackCoeff = 1.0f;    // 15 ms
    float releaseCoeff = 1.0f;   // 90 ms

    Biquad rotateLow;    // all-pass at 0.72 centre
    Biquad rotateHigh;   // all-pass at 1.48 centre
    ModulatedAllpass widthLine;
    HarmonicExciter exciter;
    float sampleRate = 44100.0f;

    // Full configuration for a rate, from the band's design; ends cleared.
    void setup(float rate, float centre, int index);
    void clear();
    void process(BandControls& c, float inL, float inR, float& outL, float& outR);
};
