#pragma once

#include <immintrin.h>
#include <bit>
#include <limits>

#include "float4.h"
#include "portable_math.h"
#include "portable_math_lanes.h"

namespace portable::wide {

// Inline, as the band path calls them every other sample.
template <lanes::Double4 (*f)(lanes::Double4)>
[[gnu::target("avx2"), gnu::always_inline]] inline Float4 onFourLanes(Float4 x) {
    // (GCC's casts between vectors of one size keep the bits; std::bit_cast would pass the
    // 256-bit values through a function built without AVX.)
    const lanes::Double4 d = (lanes::Double4)_mm256_cvtps_pd(std::bit_cast<__m128>(x));
    return std::bit_cast<Float4>(_mm256_cvtpd_ps((__m256d)f(d)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline Float4 cos(Float4 x) noexcept {
    return onFourLanes<lanes::cosHalf<lanes::Double4>>(x);
}
[[gnu::target("avx2"), gnu::always_inline]] inline Float4 exp(Float4 x) noexcept {
    return onFourLanes<lanes::expHalf<lanes::Double4>>(x);
}
[[gnu::target("avx2"), gnu::always_inline]] inline Float4 log1p(Float4 x) noexcept {
    Float4 result = onFourLanes<lanes::log1pHalf<lanes::Double4>>(x);
    // Lanes outside (-1, max] take the scalar function's special values.
    const int special = 0xF & ~laneBits((x > -1.0f) & (x <= std::numeric_limits<float>::max()));
    for (int k = 0; k < 4; ++k) {
        if ((special >> k & 1) != 0) {
            result[k] = portable::log1p(x[k]);
        }
    }
    return result;
}

}   // namespace portable::wide
