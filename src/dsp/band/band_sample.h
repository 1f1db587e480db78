#pragma once

#include "dsp/lanes/float4.h"

// The longest piece the band lanes take at once.
inline constexpr int bandPieceFrames = 64;

// The parameter path's targets, as one sample (or one piece) reads them.
struct BandTargets {
    Float4 width, depth, spread, gravity, phaseRecovery;
    int activeBits;   // bit b: band b is not muted
};

// One sample of the three band lanes between the stages: what the later stages and the
// exciter need of the earlier ones.
struct BandSample {
    Float4 mid, side, width, depth, spread, gravity;
    Float4 exciteGain, drive;   // for the lanes in excitingBits
    int excitingBits;
};
