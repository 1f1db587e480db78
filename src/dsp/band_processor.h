#pragma once

#include <array>
#include <cstdint>

#include "biquad.h"
#include "detune_voices.h"
#include "harmonic_exciter.h"
#include "modulated_allpass.h"
#include "one_pole.h"
#include "quadrature_lfo.h"
#include "relaxed.h"

// Reshapes the stereo image of one band: gravity, phase recovery, mono spread, width (with
// diffusion and harmonics above 100 %) and depth reflections, plus mute. The seven targets
// are written by the parameter path on any thread; the signal path glides towards them.
struct BandProcessor {
    static constexpr int historyCapacity = 8192;

    // Targets, written by the parameter path.
    SharedFloat width = 1.0f;        // 0..2, 1 = unchanged
    SharedFloat depth = 0.0f;        // 0..1
    SharedFloat spread = 0.0f;       // 0..1
    SharedFloat phaseRecovery = 0.0f;// 0..1, used directly
    SharedFloat gravity = 0.0f;      // -1 left .. +1 right
    SharedFlag solo = 0;             // read by the engine
    SharedFlag mute = 0;

    // Smoothed values the signal path uses; snap() may write them from another thread.
    SharedFloat widthNow = 1.0f;
    SharedFloat depthNow = 0.0f;
    SharedFloat spreadNow = 0.0f;
    SharedFloat gravityNow = 0.0f;
    float smoothing = 1.0f;   // 4 ms one-pole

    int bandIndex = 0;
    float exciteAmount = 0.0f;

    std::array<float, historyCapacity> historyLeft{};   // the band's output before depth
    std::array<float, historyCapacity> historyRight{};
    int historyIndex = 0;
    float tapDelay[8] = {};   // samples
    float tapModDepth = 0.0f; // samples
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
    float statCoeff = 1.0f;     // 25 ms
    float envelope = 0.0f;      // phase-recovery amount applied now
    float attackCoeff = 1.0f;   // 15 ms
    float releaseCoeff = 1.0f;  // 90 ms

    Biquad rotateLow;    // all-pass at 0.72 centre
    Biquad rotateHigh;   // all-pass at 1.48 centre
    ModulatedAllpass widthLine;
    HarmonicExciter exciter;
    float sampleRate = 44100.0f;

    // Full configuration for a rate; ends cleared with the smoothed values at their targets.
    void setup(float rate, float centre, int index);
    void clear();
    void snap();
    void process(float inL, float inR, float& outL, float& outR);
};
