#pragma once

#include <array>

#include "band_processor.h"
#include "biquad_lanes.h"
#include "detune_voices_lanes.h"
#include "float4.h"
#include "harmonic_exciter_lanes.h"
#include "lane_lines.h"
#include "modulated_allpass_lanes.h"

// The three band processors as lanes 0, 1, 2 of one vector computation (lane 3 idles), each
// lane computing exactly what BandProcessor::process computes for its band. A stage runs
// when any lane needs it, for those lanes only; the others keep their state, as the scalar
// code skips the stage for them. The targets and smoothed values stay in the three
// BandProcessors, where the parameter path and snap() find them; everything else lives
// here, copied from the BandProcessors (copyFrom) after each set-up or clear.
struct BandLanes {
    using Bands = std::array<BandProcessor, 3>;

    Float4 smoothing = splat(1.0f);
    Float4 exciteAmount{};
    Float4 airDamping{};   // per unit of depth; 0 = the air filters do not run

    LaneLines<BandProcessor::historyCapacity> historyLeft;
    LaneLines<BandProcessor::historyCapacity> historyRight;
    Int4 historyIndex{};
    Float4 tapDelay[8] = {};
    Float4 tapModDepth{};
    Float4 depthK{};   // the depth oscillator, as QuadratureLfo
    Float4 depthS{};
    Float4 depthC = splat(1.0f);

    struct OnePoleLanes {
        Float4 coefficient = splat(1.0f);
        Float4 state{};
    };
    OnePoleLanes earlyLeft, earlyRight, crossToLeft, crossToRight, airLeft, airRight;

    ModulatedAllpassLanes chainA[4];
    ModulatedAllpassLanes chainB[4];
    DetuneVoicesLanes voices;

    Float4 statLR{};
    Float4 statLL{};
    Float4 statRR{};
    Float4 statCoeff = splat(1.0f);
    Float4 envelope{};
    Float4 attackCoeff = splat(1.0f);
    Float4 releaseCoeff = splat(1.0f);

    BiquadLanes rotateLow;
    BiquadLanes rotateHigh;
    ModulatedAllpassLanes widthLine;
    HarmonicExciterLanes exciter;

    // Every setting and state of the three bands (under the audio handshake only).
    void copyFrom(const Bands& bands);
    // One sample of each band: lane b of the inputs and outputs is band b.
    void process(Bands& bands, Float4 inL, Float4 inR, Float4& outL, Float4& outR);
};
