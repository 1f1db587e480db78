#pragma once

#include <emmintrin.h>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "dsp/blocks/portable_math.h"
#include "dsp/blocks/portable_math_constants.h"
#include "dsp/lanes/float4.h"

// The portable functions of portable_math.h on four lanes at once: per lane the same double
// arithmetic in the same order as the scalar function, two lanes per SSE2 register, so every
// lane returns the scalar function's bits.
namespace portable {

// Only the lanes set in `bits` are computed (bit i for lane i); the others come back
// unspecified. Lanes 1 and 2 alone cost one double register, as do lanes 0 and 1. Inline,
// as the band path calls them every sample.
inline Float4 cos(Float4 x, int bits = 0xF) noexcept;
inline Float4 exp(Float4 x, int bits = 0xF) noexcept;
inline Float4 log1p(Float4 x, int bits = 0xF) noexcept;

}   // namespace portable

// The steps of portable_math.cpp with its constants, written once for vectors of doubles of
// any width: two per SSE2 register here, four per AVX2 and eight per AVX-512 register in
// portable_math_wide.h and the wide forms that call the steps. The
// operators are GCC's lane-by-lane vector operations, which the compiler turns into the
// instructions of the code that inlines them. The lanes test compares every form with the
// scalar one bit for bit.

namespace portable {
namespace lanes {

using namespace constants;

// The double vectors and their companions of the same lane count: the bits of each lane,
// unsigned, and as many 32-bit integers.
using Double2 = double __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
using Double8 = double __attribute__((vector_size(64)));
template <typename D>
struct VectorsOf;
template <>
struct VectorsOf<Double2> {
    using Bits = std::int64_t __attribute__((vector_size(16)));
    using UnsignedBits = std::uint64_t __attribute__((vector_size(16)));
    using Int32 = std::int32_t __attribute__((vector_size(8)));
};
template <>
struct VectorsOf<Double4> {
    using Bits = std::int64_t __attribute__((vector_size(32)));
    using UnsignedBits = std::uint64_t __attribute__((vector_size(32)));
    using Int32 = std::int32_t __attribute__((vector_size(16)));
};
template <>
struct VectorsOf<Double8> {
    using Bits = std::int64_t __attribute__((vector_size(64)));
    using UnsignedBits = std::uint64_t __attribute__((vector_size(64)));
    using Int32 = std::int32_t __attribute__((vector_size(32)));
};
// Masks (the results of comparisons) are signed; the integer arithmetic on the bits is
// unsigned, which wraps as the instructions do.
template <typename D>
using BitsOf = typename VectorsOf<D>::Bits;
template <typename D>
using UnsignedBitsOf = typename VectorsOf<D>::UnsignedBits;

// (The reinterpreting casts are GCC's: between vectors of one size they keep the bits.)
template <typename D>
[[gnu::always_inline]] inline D pick(const BitsOf<D>& m, const D& a,
                                     const D& b) {   // m ? a : b per lane
    return (D)(((BitsOf<D>)a & m) | ((BitsOf<D>)b & ~m));
}

template <typename D, std::size_t N>
[[gnu::always_inline]] inline D horner(const D& t, const std::array<double, N>& c) {
    D sum = D{} + c[N - 1];
#pragma GCC unroll 16
    for (std::size_t i = N - 1; i > 0; --i)
        sum = c[i - 1] + t * sum;
    return sum;
}

template <typename D>
struct Rounded {
    D value;
    UnsignedBitsOf<D> bits;
};

template <typename D>
[[gnu::always_inline]] inline Rounded<D> roundNearest(const D& v) {
    const D shifted = v + roundingShift;
    return {shifted - roundingShift,
            (UnsignedBitsOf<D>)shifted - (UnsignedBitsOf<D>)(D{} + roundingShift)};
}

template <typename D>
[[gnu::always_inline]] inline D powerOfTwo(const UnsignedBitsOf<D>& k) {
    return (D)((k + 1023) << 52);
}

template <typename D>
struct Ln2Reduced {
    D r;
    UnsignedBitsOf<D> k;
};

template <typename D>
[[gnu::always_inline]] inline Ln2Reduced<D> reduceByLn2(const D& y) {
    const Rounded<D> k = roundNearest(y * invLn2);
    return {(y - k.value * ln2Hi) - k.value * ln2Lo, k.bits};
}

template <typename D>
[[gnu::always_inline]] inline D expm1Reduced(const D& r) {
    const D r2 = r * r;
    return r + r2 * (horner(r2, expEven) + r * horner(r2, expOdd));
}

template <typename D>
[[gnu::always_inline]] inline D cosOf(const D& xd) {
    const Rounded<D> k = roundNearest(xd * twoOverPi);
    const D r = (xd - k.value * pio2Hi) - k.value * pio2Lo;
    const D r2 = r * r;
    const D sinR = r + r * r2 * horner(r2, sinTail);
    const D cosR = 1.0 - 0.5 * r2 + r2 * r2 * horner(r2, cosTail);
    // An odd quadrant takes the sine; negation flips the sign bit: bit 1 of quadrant + 1,
    // moved to bit 63.
    const D v = pick<D>((BitsOf<D>)(-(k.bits & 1)), sinR, cosR);
    return (D)((UnsignedBitsOf<D>)v ^ (((k.bits + 1) & 2) << 62));
}

template <typename D>
[[gnu::always_inline]] inline D expOf(const D& x) {
    // max(-104, y) and min(89, y) as maxpd and minpd have them: a NaN passes.
    D y = -104.0 > x ? D{} - 104.0 : x;
    y = 89.0 < y ? D{} + 89.0 : y;
    const Ln2Reduced<D> reduced = reduceByLn2(y);
    return powerOfTwo<D>(reduced.k) * (1.0 + expm1Reduced(reduced.r));
}

// The general path of log1p, for x > -1 and finite.
template <typename D>
[[gnu::always_inline]] inline D log1pOf(const D& xd) {
    using Vectors = VectorsOf<D>;
    const D u = 1.0 + xd;
    const D c = xd - (u - 1.0);
    const BitsOf<D> bits = (BitsOf<D>)u;
    constexpr std::int64_t mantissaBits = (std::int64_t{1} << 52) - 1;
    D m = (D)((bits & mantissaBits) | (BitsOf<D>)(D{} + 1.0));
    // The exponent field less the bias, through 32-bit integers, in double.
    const auto field = __builtin_convertvector((typename Vectors::UnsignedBits)bits >> 52,
                                               typename Vectors::Int32);
    D e = __builtin_convertvector(field - 1023, D);
    const BitsOf<D> aboveSqrt2 = m > sqrt2;
    m = pick<D>(aboveSqrt2, 0.5 * m, m);
    e = pick<D>(aboveSqrt2, e + 1.0, e);
    const D f = m - 1.0;
    const D s = f / (2.0 + f);
    const D s2 = s * s;
    const D twoS = 2.0 * s;
    const D logM = twoS + twoS * s2 * horner(s2, atanhTail);
    return e * ln2 + logM + c / u;
}

template <typename D>
[[gnu::always_inline]] inline D cosHalf(D x) {
    return cosOf(x);
}
template <typename D>
[[gnu::always_inline]] inline D expHalf(D x) {
    return expOf(x);
}
template <typename D>
[[gnu::always_inline]] inline D log1pHalf(D x) {
    return log1pOf(x);
}

// f on the lanes of a Float4 set in `bits`, two lanes per double register: float to double,
// the double form, back to float. The other lanes come back unspecified.
template <Double2 (*f)(Double2)>
inline Float4 onLanes(Float4 x, int bits) {
    const __m128 v = std::bit_cast<__m128>(x);
    const auto run = [](__m128 pair) {   // lanes 0 and 1 of pair, in lanes 0 and 1
        return _mm_cvtpd_ps(std::bit_cast<__m128d>(f(std::bit_cast<Double2>(_mm_cvtps_pd(pair)))));
    };
    if ((bits & 0x9) == 0) {   // lanes 1 and 2 at most: one register
        const __m128 y = run(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 2, 1)));
        return std::bit_cast<Float4>(_mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 0, 0)));
    }
    const __m128 low = run(v);
    if ((bits & 0xC) == 0) {
        return std::bit_cast<Float4>(low);
    }
    const __m128 high = run(_mm_movehl_ps(v, v));
    return std::bit_cast<Float4>(_mm_movelh_ps(low, high));
}

}   // namespace lanes

inline Float4 cos(Float4 x, int bits) noexcept {
    return lanes::onLanes<lanes::cosHalf<lanes::Double2>>(x, bits);
}
inline Float4 exp(Float4 x, int bits) noexcept {
    return lanes::onLanes<lanes::expHalf<lanes::Double2>>(x, bits);
}

inline Float4 log1p(Float4 x, int bits) noexcept {
    Float4 result = lanes::onLanes<lanes::log1pHalf<lanes::Double2>>(x, bits);
    // Lanes outside (-1, max] take the scalar function's special values.
    const int general = laneBits((x > -1.0f) & (x <= std::numeric_limits<float>::max()));
    const int special = bits & ~general;
    for (int k = 0; k < 4; ++k) {
        if ((special >> k & 1) != 0) {
            result[k] = portable::log1p(x[k]);
        }
    }
    return result;
}

}   // namespace portable
