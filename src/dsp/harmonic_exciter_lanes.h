#pragma once

#include "biquad_lanes.h"
#include "float4.h"
#include "harmonic_exciter.h"

// One HarmonicExciter per band lane, computing what HarmonicExciter::process computes.
struct HarmonicExciterLanes {
    BiquadLanes highPass;
    Float4 prevInput{};
    Float4 prevIntegral{};
    Float4 prevOutput{};
    Float4 dcState{};
    Float4 dcCoeff{};

    void copyLane(int lane, const HarmonicExciter& from);
    // Only the lanes in `active` (mask and the same lanes as bits) move on.
    Float4 process(Mask4 active, int activeBits, Float4 x, Float4 drive);
};
