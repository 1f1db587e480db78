#pragma once

#include <immintrin.h>
#include <array>
#include <bit>
#include <cstddef>
#include <limits>

#include "dsp/blocks/portable_math.h"
#include "dsp/blocks/portable_math_constants.h"
#include "dsp/lanes/float4.h"
#include "dsp/lanes/portable_math_lanes.h"
#include "dsp/wide/wide_target.h"

namespace portable::wide {

// Inline, as the band path calls them every other sample.
template <lanes::Double4 (*f)(lanes::Double4)>
VZ_WIDE_INLINE inline Float4 onFourLanes(Float4 x) {
    // (GCC's casts between vectors of one size keep the bits; std::bit_cast would pass the
    // 256-bit values through a function built without AVX.)
    const lanes::Double4 d = (lanes::Double4)_mm256_cvtps_pd(std::bit_cast<__m128>(x));
    return std::bit_cast<Float4>(_mm256_cvtpd_ps((__m256d)f(d)));
}

VZ_WIDE_INLINE inline Float4 cos(Float4 x) noexcept {
    return onFourLanes<lanes::cosHalf<lanes::Double4>>(x);
}
// cos for finite x with one polynomial per lane instead of two, and no sign to apply after:
// cosOf evaluates both the sine and the cosine of the reduced argument r in every lane,
// keeps the one its quadrant takes and negates it in quadrants 1 and 2. Here each lane
// evaluates only that one (the two tails have the same length, so one Horner chain takes
// either's coefficients, picked per lane), its leading term and its tail's coefficients
// already carrying the quadrant's sign. Rounding to nearest is symmetric, so the negated
// operands give exactly the negated sums: for finite x the same bits as cos. A non-finite
// x gives a NaN, whose sign may differ from cos's.
namespace detail {
// A value for each quadrant k mod 4, picked per lane by quadrantPick.
struct alignas(32) Quadrants {
    double q[4];
};
// cos(k pi/2 + r) is cos r, -sin r, -cos r, sin r: coefficient i of the tail each quadrant
// takes, with its sign.
constexpr auto quadrantTails = [] {
    using namespace constants;
    static_assert(sinTail.size() == cosTail.size());
    std::array<Quadrants, cosTail.size()> tails{};
    for (std::size_t i = 0; i < tails.size(); ++i) {
        tails[i] = {{cosTail[i], -sinTail[i], -cosTail[i], sinTail[i]}};
    }
    return tails;
}();
// The leading term as a + b * x, x being r2 in the even quadrants and r in the odd ones:
// 1 - 0.5 r2, -r, -1 + 0.5 r2, r (-0 added to a product leaves it as it is, zeros included).
constexpr Quadrants leadConstant = {{1.0, -0.0, -1.0, -0.0}};
constexpr Quadrants leadFactor = {{-0.5, -1.0, 0.5, 1.0}};
// Each lane's value of `values`, by the lane's pair of 32-bit indices.
VZ_WIDE_INLINE inline lanes::Double4 quadrantPick(const Quadrants& values, __m256i pairIndex) {
    const __m256 table = _mm256_castpd_ps(_mm256_load_pd(values.q));
    return (lanes::Double4)_mm256_castps_pd(_mm256_permutevar8x32_ps(table, pairIndex));
}
}   // namespace detail

// cosOneChain on n registers of four lanes at once, the steps of the n chains side by side
// in the code: a long chain of dependent steps would otherwise fill the scheduler with
// steps that wait, and leave it no room for the other chains.
template <int n>
VZ_WIDE_INLINE inline void cosOneChainOf(lanes::Double4 (&xd)[n]) {
    using namespace lanes;
    using D = Double4;
    D r2[n], x[n], sum[n];
    __m256i pairIndex[n];
#pragma GCC unroll 8
    for (int j = 0; j < n; ++j) {
        // roundNearest and the reduction as cosOf has them; k's low bits are those of
        // `shifted`.
        const D shifted = xd[j] * twoOverPi + roundingShift;
        const D k = shifted - roundingShift;
        const D r = (xd[j] - k * pio2Hi) - k * pio2Lo;
        r2[j] = r * r;
        // Each lane's pair of 32-bit indices into Quadrants: 2 (k mod 4) and 2 (k mod 4) + 1
        // (vpermps reads the low three bits), from the low half of k's bits.
        const __m256i low = _mm256_shuffle_epi32((__m256i)shifted, _MM_SHUFFLE(2, 2, 0, 0));
        pairIndex[j] =
            _mm256_add_epi32(_mm256_add_epi32(low, low), _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1));
        // An odd quadrant: +-(r + r * r2 * tail); an even one: +-(1 - 0.5 * r2 + r2 * r2 * tail).
        const __m256d odd = (__m256d)((UnsignedBitsOf<D>)shifted << 63);
        x[j] = (D)_mm256_blendv_pd((__m256d)r2[j], (__m256d)r, odd);
        sum[j] = detail::quadrantPick(detail::quadrantTails.back(), pairIndex[j]);
    }
    constexpr std::size_t terms = detail::quadrantTails.size();
#pragma GCC unroll 16
    for (std::size_t i = terms - 1; i > 0; --i) {
#pragma GCC unroll 8
        for (int j = 0; j < n; ++j) {
            // (Empty: it keeps the compiler from hoisting the picks and moving the chains
            // apart again.)
            asm("" : "+x"(pairIndex[j]), "+x"(sum[j]));
            sum[j] =
                detail::quadrantPick(detail::quadrantTails[i - 1], pairIndex[j]) + r2[j] * sum[j];
        }
    }
#pragma GCC unroll 8
    for (int j = 0; j < n; ++j) {
        const D lead = detail::quadrantPick(detail::leadConstant, pairIndex[j]) +
                       detail::quadrantPick(detail::leadFactor, pairIndex[j]) * x[j];
        xd[j] = lead + r2[j] * x[j] * sum[j];
    }
}
// cosOneChainOf on n registers of eight doubles (512-bit), each quarter of a register taking
// the steps a 256-bit register takes, in the same order: the picks from a table of the four
// quadrants twice over, indexed by k's low bits (vpermpd), the odd quadrants by a mask.
using lanes::Double8;
template <int n>
VZ_WIDER_INLINE inline void cosOneChainOfWider(Double8 (&xd)[n]) {
    using namespace lanes;
    using Bits8 = std::int64_t __attribute__((vector_size(64)));
    const auto pick = [](const detail::Quadrants& values, Bits8 index) VZ_WIDER_INLINE {
        const Double8 table = {values.q[0], values.q[1], values.q[2], values.q[3],
                               values.q[0], values.q[1], values.q[2], values.q[3]};
        return __builtin_shuffle(table, index);
    };
    Double8 r2[n], x[n], sum[n];
    Bits8 index[n];
#pragma GCC unroll 8
    for (int j = 0; j < n; ++j) {
        const Double8 shifted = xd[j] * twoOverPi + roundingShift;
        const Double8 k = shifted - roundingShift;
        const Double8 r = (xd[j] - k * pio2Hi) - k * pio2Lo;
        r2[j] = r * r;
        index[j] = (Bits8)shifted;
        x[j] = ((Bits8)shifted << 63) != 0 ? r : r2[j];
        sum[j] = pick(detail::quadrantTails.back(), index[j]);
    }
    constexpr std::size_t terms = detail::quadrantTails.size();
#pragma GCC unroll 16
    for (std::size_t i = terms - 1; i > 0; --i) {
#pragma GCC unroll 8
        for (int j = 0; j < n; ++j) {
            asm("" : "+v"(index[j]), "+v"(sum[j]));   // as in cosOneChainOf
            sum[j] = pick(detail::quadrantTails[i - 1], index[j]) + r2[j] * sum[j];
        }
    }
#pragma GCC unroll 8
    for (int j = 0; j < n; ++j) {
        const Double8 lead =
            pick(detail::leadConstant, index[j]) + pick(detail::leadFactor, index[j]) * x[j];
        xd[j] = lead + r2[j] * x[j] * sum[j];
    }
}
// cosOneChain on 2n sets of four lanes, two sets to a 512-bit register.
template <int n>
VZ_WIDER_INLINE inline void cosOneChainWider(const Float4 (&x)[2 * n],
                                             Float4 (&y)[2 * n]) noexcept {
    using Float8 = float __attribute__((vector_size(32)));
    Double8 d[n];
#pragma GCC unroll 8
    for (int j = 0; j < n; ++j) {
        const Float8 both = __builtin_shufflevector(x[2 * j], x[2 * j + 1], 0, 1, 2, 3, 4, 5, 6, 7);
        d[j] = __builtin_convertvector(both, Double8);
    }
    cosOneChainOfWider<n>(d);
#pragma GCC unroll 8
    for (int j = 0; j < n; ++j) {
        const Float8 both = __builtin_convertvector(d[j], Float8);
        y[2 * j] = __builtin_shufflevector(both, both, 0, 1, 2, 3);
        y[2 * j + 1] = __builtin_shufflevector(both, both, 4, 5, 6, 7);
    }
}
template <int n>
VZ_WIDE_INLINE inline void cosOneChain(const Float4 (&x)[n], Float4 (&y)[n]) noexcept {
    lanes::Double4 d[n];
#pragma GCC unroll 8
    for (int j = 0; j < n; ++j) {
        d[j] = (lanes::Double4)_mm256_cvtps_pd(std::bit_cast<__m128>(x[j]));
    }
    cosOneChainOf<n>(d);
#pragma GCC unroll 8
    for (int j = 0; j < n; ++j) {
        y[j] = std::bit_cast<Float4>(_mm256_cvtpd_ps((__m256d)d[j]));
    }
}
VZ_WIDE_INLINE inline Float4 cosOneChain(Float4 x) noexcept {
    const Float4 in[1] = {x};
    Float4 out[1];
    cosOneChain<1>(in, out);
    return out[0];
}
VZ_WIDE_INLINE inline Float4 exp(Float4 x) noexcept {
    return onFourLanes<lanes::expHalf<lanes::Double4>>(x);
}
// The lanes outside (-1, max] of x take the scalar log1p's special values in `result`.
inline void log1pSpecials(Float4 x, Float4& result) noexcept {
    const int special = 0xF & ~laneBits((x > -1.0f) & (x <= std::numeric_limits<float>::max()));
    for (int k = 0; k < 4; ++k) {
        if ((special >> k & 1) != 0) {
            result[k] = portable::log1p(x[k]);
        }
    }
}
VZ_WIDE_INLINE inline Float4 log1p(Float4 x) noexcept {
    Float4 result = onFourLanes<lanes::log1pHalf<lanes::Double4>>(x);
    log1pSpecials(x, result);
    return result;
}

// f on two sets of four lanes, one 512-bit register of doubles.
template <Double8 (*f)(Double8)>
VZ_WIDER_INLINE inline void onEightLanes(const Float4 (&x)[2], Float4 (&y)[2]) {
    using Float8 = float __attribute__((vector_size(32)));
    const Float8 both = __builtin_shufflevector(x[0], x[1], 0, 1, 2, 3, 4, 5, 6, 7);
    const Float8 r = __builtin_convertvector(f(__builtin_convertvector(both, Double8)), Float8);
    y[0] = __builtin_shufflevector(r, r, 0, 1, 2, 3);
    y[1] = __builtin_shufflevector(r, r, 4, 5, 6, 7);
}
VZ_WIDER_INLINE inline void expWider(const Float4 (&x)[2], Float4 (&y)[2]) noexcept {
    onEightLanes<lanes::expHalf<Double8>>(x, y);
}
VZ_WIDER_INLINE inline void log1pWider(const Float4 (&x)[2], Float4 (&y)[2]) noexcept {
    onEightLanes<lanes::log1pHalf<Double8>>(x, y);
    log1pSpecials(x[0], y[0]);
    log1pSpecials(x[1], y[1]);
}

}   // namespace portable::wide
