#pragma once

#include <bit>
#include <cstdint>

#include "dsp/lanes/float4.h"

// A smoothed value steps as x += (target - x) * k. When one step leaves x exactly as it is
// (x has reached its target, or stands within rounding of it), every later step does too, so
// a block can take x as a constant for its length: the same bits, without the sample-by-sample
// chain of the steps.
inline bool settled(float x, float target, float k) {
    const float next = x + (target - x) * k;
    return std::bit_cast<std::uint32_t>(next) == std::bit_cast<std::uint32_t>(x);
}
inline bool settled(Float4 x, Float4 target, Float4 k) {
    const Float4 next = x + (target - x) * k;
    const Mask4 same = std::bit_cast<Mask4>(next) == std::bit_cast<Mask4>(x);
    return laneBits(same) == 0xF;
}
