#pragma once

#include <immintrin.h>
#include <cstdint>

#include "dsp/lanes/biquad_lanes.h"
#include "dsp/wide/lane_lines_wide.h"
#include "dsp/wide/wide_target.h"

namespace wide {

using Float8 = float __attribute__((vector_size(32)));
using Mask8 = std::int32_t __attribute__((vector_size(32)));

// Two BiquadLanes side by side in 256-bit registers, the first in the low half, for code
// built for AVX2 (see wide_target.h). Each half computes what BiquadLanes::process computes.
struct BiquadPair {
    Float8 b0, b1, b2, a1, a2, z1, z2;

    VZ_WIDE_INLINE static BiquadPair of(const BiquadLanes& a, const BiquadLanes& b) {
        const auto both = [](Float4 low, Float4 high)
                              VZ_WIDE_INLINE { return (Float8)joined(low, high); };
        return {both(a.b0, b.b0), both(a.b1, b.b1), both(a.b2, b.b2), both(a.a1, b.a1),
                both(a.a2, b.a2), both(a.z1, b.z1), both(a.z2, b.z2)};
    }
    // The states back to the two sets of lanes.
    VZ_WIDE_INLINE void giveStates(BiquadLanes& a, BiquadLanes& b) const {
        a.z1 = lowHalf((__m256)z1);
        b.z1 = highHalf((__m256)z1);
        a.z2 = lowHalf((__m256)z2);
        b.z2 = highHalf((__m256)z2);
    }
    // BiquadLanes::process, or processWhere with `live` (every lane set or clear).
    template <bool everyLane = true>
    VZ_WIDE_INLINE Float8 process(Float8 x, Mask8 live = Mask8{}) {
        const Float8 y = b0 * x + z1;
        const Float8 z1New = b1 * x - a1 * y + z2;
        const Float8 z2New = b2 * x - a2 * y;
        if constexpr (everyLane) {
            z1 = z1New;
            z2 = z2New;
        } else {
            z1 = (Float8)_mm256_blendv_ps((__m256)z1, (__m256)z1New, (__m256)live);
            z2 = (Float8)_mm256_blendv_ps((__m256)z2, (__m256)z2New, (__m256)live);
        }
        return y;
    }
};

}   // namespace wide
