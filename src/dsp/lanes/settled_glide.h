#pragma once

#include <bit>
#include <cstdint>

#include "dsp/lanes/float4.h"

// A smoothed value steps as x += (target - x) * k. Near the target the step falls below half
// an ulp of x and x would stay short of the target for good, heard as a lasting difference
// from the value loaded outright; so a step that leaves x as it is lands x on the target.
inline float glideStep(float x, float target, float k) {
    const float next = x + (target - x) * k;
    return next == x ? target : next;
}
inline Float4 glideStep(Float4 x, Float4 target, Float4 k) {
    const Float4 next = x + (target - x) * k;
    return select(next == x, target, next);
}

// When one step leaves x exactly as it is (x stands on its target), every later step does
// too, so a block can take x as a constant for its length: the same bits, without the
// sample-by-sample chain of the steps.
inline bool settled(float x, float target, float k) {
    return std::bit_cast<std::uint32_t>(glideStep(x, target, k)) == std::bit_cast<std::uint32_t>(x);
}
inline bool settled(Float4 x, Float4 target, Float4 k) {
    const Mask4 same = std::bit_cast<Mask4>(glideStep(x, target, k)) == std::bit_cast<Mask4>(x);
    return laneBits(same) == 0xF;
}
