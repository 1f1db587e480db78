#pragma once

#include <cstdint>

#include "biquad.h"
#include "biquad_lanes.h"
#include "design_counter.h"
#include "frequency_glide.h"
#include "linkwitz_riley.h"
#include "relaxed.h"

// Folds the stereo difference below the mono frequency into nothing and gives the mid the
// low-end energy the side carried (up to +3 dB), so the bass stays as loud in mono.
struct SubBassMono {
    LinkwitzRiley midSplit;
    LinkwitzRiley sideSplit;
    Biquad sideHighPass1;   // at the guard frequency
    Biquad sideHighPass2;
    Biquad midAllPass1;   // at the guard frequency, to keep mid and side in phase
    Biquad midAllPass2;
    SharedFloat monoHz = 100.0f;         // 20..300; what the sections glide to
    SharedFloat sampleRate = 44100.0f;   // setFrequency reads it on parameter threads
    SharedFlag enabled = 0;
    float energyMid = 0.0f;
    float energySide = 0.0f;
    float energyCoeff = 1.0f;   // 30 ms
    float gain = 1.0f;          // 1..sqrt(2)
    float gainCoeff = 1.0f;     // 25 ms
    SharedFloat blend = 0.0f;   // smoothed 0..1 version of enabled; snap() may write it
    float blendCoeff = 1.0f;    // 8 ms

    // The twelve sections once more, as the vector lanes processLanes runs, with their own
    // states and a copy of the sections' coefficients taken at each design step. The split
    // stages have the lanes mid low-pass, mid high-pass, side low-pass, side high-pass; the
    // guard stages the lanes mid all-pass, side high-pass.
    BiquadLanes splitLanes[2];
    BiquadLanes guardLanes[2];
    DesignCounter designs;   // counts the changes of monoHz
    FrequencyGlide glide;    // the mono frequency the sections are designed at (now[0])

    // Designs at the stored frequency and clears (under the audio handshake).
    void setup(float rate);
    // Clamps and stores; the audio thread glides the sections' design there, states kept.
    void setFrequency(float hz);
    // Clears the states (under the audio handshake, or on the audio thread); the next sample
    // starts at the stored frequency's design.
    void clear();
    void snap() { blend = enabled.load() != 0 ? 1.0f : 0.0f; }
    // The plain form, on the Biquads.
    void process(float& left, float& right);
    // The same samples bit for bit, on the lanes; the engine's path.
    void processLanes(float& left, float& right);
    // processLanes for each sample of a block of at most maxBlockFrames, with `enabled` and
    // the coefficients read once for the block; the blend is held for the block and written
    // back unless snap() replaced it meanwhile.
    void processBlock(float* left, float* right, int frames);
    static constexpr int maxBlockFrames = 64;

private:
    // The twelve sections' design at a mono frequency.
    void design(float hz);
    // One step of the glide (audio thread); true when the sections were redesigned.
    bool designStep();
    // The lanes' coefficients from the sections.
    void copyLanes();
    void processStep(float b, float& left, float& right);
    // Its parts: the split filters and the energies they feed; the gain they ask for; the
    // gain's move, the guard filters and the mix.
    Float4 splitStep(float left, float right);
    template <typename V>
    static V gainTarget(V energyOfMid, V energyOfSide);
    void mixStep(float b, float target, const Float4& split, float& left, float& right);
    // processStep for each sample of a block whose blend never falls below the threshold.
    void processRun(const float* blends, float* left, float* right, int frames);
};

constexpr float maxLowEndGain = 1.41421354f;   // +3 dB
