#pragma once

#include <cstdint>

#include "dsp/blocks/biquad.h"
#include "dsp/lanes/biquad_lanes.h"
#include "dsp/blocks/frequency_glide.h"
#include "dsp/blocks/linkwitz_riley.h"
#include "dsp/engine/spatial_controls.h"
#include "dsp/wide/wide_target.h"

// The sections of the sub-bass mono at one frequency: the split of mid and side, and above it
// the side's own high-pass squared at a guard frequency with the mid's matching all-pass turn.
// Sections of one shape at one frequency share one design.
struct SubBassDesign {
    LinkwitzRiley split;
    Biquad guardHighPass;
    Biquad guardAllPass;
};
void designSubBass(SubBassDesign& d, float hz, float rate);

// What the sub-bass mono runs by besides its sections: the energy and gain followers and the
// blend's time constant, and the glide of the design.
struct SubBassFollowers {
    float energyMid = 0.0f;
    float energySide = 0.0f;
    float energyCoeff = 1.0f;   // 30 ms
    float gain = 1.0f;          // 1..sqrt(2)
    float gainCoeff = 1.0f;     // 25 ms
    float blendCoeff = 1.0f;    // 8 ms
    float sampleRate = 44100.0f;
    FrequencyGlide glide;   // the mono frequency the sections are designed at (now[0])

    // The coefficients for a rate and the frequency clamped anew.
    void setRate(SubBassControls& c, float rate);
    // setRate, then the sections designed by design(hz) at the stored frequency and the
    // blend snapped; called after the states were cleared.
    template <typename Design>
    void setup(SubBassControls& c, float rate, Design design) {
        setRate(c, rate);
        glideDesignAfresh(glide, c, design);
        c.snap();
    }
    void clear();
};

// Folds the stereo difference below the mono frequency of its controls into nothing and gives
// the mid the low-end energy the side carried (up to +3 dB), so the bass stays as loud in
// mono. The twelve sections run as vector lanes: the split stages have the lanes mid
// low-pass, mid high-pass, side low-pass, side high-pass; the guard stages the lanes mid
// all-pass, side high-pass.
struct SubBassMono : SubBassFollowers {
    BiquadLanes splitLanes[2];
    BiquadLanes guardLanes[2];

    // Designs at the stored frequency and clears (under the audio handshake).
    void setup(SubBassControls& c, float rate);
    // Clears the states (under the audio handshake, or on the audio thread); the next sample
    // starts at the stored frequency's design.
    void clear();
    // One sample, in place.
    void processSample(SubBassControls& c, float& left, float& right);
    // processSample for each sample of a piece of at most maxPieceFrames, with `enabled` and
    // the coefficients read once for the piece; the blend is held for the piece and written
    // back unless snap() replaced it meanwhile.
    // useWide: with the 256-bit forms (see cpu_features.h).
    void processPiece(SubBassControls& c, float* left, float* right, int frames,
                      bool useWide = false);
    static constexpr int maxPieceFrames = 64;

private:
    // The twelve sections' design at a mono frequency.
    void design(float hz);
    // One step of the glide (audio thread); true when the sections were redesigned.
    bool designStep(SubBassControls& c);
    void processStep(float b, float& left, float& right);
    // Its parts: the split filters and the energies they feed; the gain they ask for; the
    // gain's move, the guard filters and the mix.
    Float4 splitStep(float left, float right);
    template <typename V>
    static V gainTarget(V energyOfMid, V energyOfSide);
    // gainTarget of four samples at once, from and to consecutive floats.
    static void gainTargets(const float* mids, const float* sides, float* targets);
    void mixStep(float b, float target, const Float4& split, float& left, float& right);
    // mixStep in parts: the gain's move and the guard filters' input (lanes 0 and 1); the mix
    // of the guarded mid and side.
    Float4 guardInput(float target, const Float4& split);
    static void mixGuarded(float b, float newMid, float newSide, float& left, float& right);
    // processStep for each sample of a piece whose blend never falls below the threshold.
    void processRun(const float* blends, float* left, float* right, int frames, bool useWide);
    // processRun in 256-bit registers, in one pass: the first split stage of sample n beside
    // the second of sample n - 1, each its own operations in their order, the energies after
    // each sample and the gain targets of each four, and some samples behind them the gain,
    // the guard stages (skewed as processRun skews them) and the mix.
    VZ_WIDE void processRunWide(const float* blends, float* left, float* right, int frames);
};

constexpr float maxLowEndGain = 1.41421354f;   // +3 dB
