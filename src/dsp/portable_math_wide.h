#pragma once

#include <immintrin.h>
#include <array>
#include <bit>
#include <cstddef>
#include <limits>

#include "float4.h"
#include "portable_math.h"
#include "portable_math_constants.h"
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
// cos with one polynomial per lane instead of two: cosOf evaluates both the sine and the
// cosine of the reduced argument in every lane and keeps the one its quadrant takes; here
// each lane evaluates only that one, with the same operations in the same order (the two
// tails have the same length, so one Horner chain takes either's coefficients, picked per
// lane), and so returns the same bits at about two thirds of the work.
namespace detail {
// Coefficient i of the cosine's tail and of the sine's, twice: doubles 0 and 2 for an even
// quadrant, 1 and 3 for an odd one.
struct alignas(32) TailPair {
    double c[4];
};
constexpr auto tailPairs = [] {
    static_assert(constants::sinTail.size() == constants::cosTail.size());
    std::array<TailPair, constants::cosTail.size()> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        pairs[i] = {{constants::cosTail[i], constants::sinTail[i], constants::cosTail[i],
                     constants::sinTail[i]}};
    }
    return pairs;
}();
// Coefficient i of each lane's tail, by the lane's indices.
[[gnu::target("avx2"), gnu::always_inline]] inline lanes::Double4 tailOf(std::size_t i,
                                                                        __m256i pairIndex) {
    const __m256 pair = _mm256_castpd_ps(_mm256_load_pd(tailPairs[i].c));
    return (lanes::Double4)_mm256_castps_pd(_mm256_permutevar8x32_ps(pair, pairIndex));
}
}   // namespace detail

[[gnu::target("avx2"), gnu::always_inline]] inline lanes::Double4 cosOneChainOf(lanes::Double4 xd) {
    using namespace lanes;
    using D = Double4;
    const Rounded<D> k = roundNearest(xd * twoOverPi);
    const D r = (xd - k.value * pio2Hi) - k.value * pio2Lo;
    const D r2 = r * r;
    // Each lane's pair of 32-bit indices into a TailPair: 2 (k mod 4) and 2 (k mod 4) + 1
    // (vpermps reads the low three bits), from the low half of k's bits.
    const __m256i low = _mm256_shuffle_epi32((__m256i)k.bits, _MM_SHUFFLE(2, 2, 0, 0));
    const __m256i pairIndex =
        _mm256_add_epi32(_mm256_add_epi32(low, low), _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1));
    constexpr std::size_t n = detail::tailPairs.size();
    D sum = detail::tailOf(n - 1, pairIndex);
#pragma GCC unroll 16
    for (std::size_t i = n - 1; i > 0; --i)
        sum = detail::tailOf(i - 1, pairIndex) + r2 * sum;
    // An odd quadrant: r + r * r2 * tail; an even one: 1 - 0.5 * r2 + r2 * r2 * tail.
    const __m256d odd = (__m256d)(k.bits << 63);
    const D lead = (D)_mm256_blendv_pd((__m256d)(1.0 - 0.5 * r2), (__m256d)r, odd);
    const D factor = (D)_mm256_blendv_pd((__m256d)(r2 * r2), (__m256d)(r * r2), odd);
    const D v = lead + factor * sum;
    return (D)((UnsignedBitsOf<D>)v ^ (((k.bits + 1) & 2) << 62));
}
[[gnu::target("avx2"), gnu::always_inline]] inline Float4 cosOneChain(Float4 x) noexcept {
    return onFourLanes<cosOneChainOf>(x);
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
