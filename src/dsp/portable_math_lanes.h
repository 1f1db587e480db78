#pragma once

#include <emmintrin.h>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "float4.h"
#include "portable_math.h"
#include "portable_math_constants.h"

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

// The steps of portable_math.cpp with its constants, written for two doubles per register;
// the lanes test compares both forms bit for bit over the ranges the engine uses.

namespace portable {
namespace lanes {

using Double2 = __m128d;

using namespace constants;

// A constant in both lanes, from memory: SSE2 has no broadcast, and a register built from a
// scalar costs two instructions where a memory operand costs none.
struct alignas(16) Pair {
    double v[2];
};
template <std::size_t N>
constexpr std::array<Pair, N> pairs(const std::array<double, N>& c) {
    std::array<Pair, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = {{c[i], c[i]}};
    return out;
}
inline Double2 load(const Pair& p) { return _mm_load_pd(p.v); }
// A compile-time value in both lanes; the compiler keeps it in memory like the pairs above.
inline Double2 constant(double value) { return _mm_set1_pd(value); }
inline constexpr std::array<Pair, 6> expEvenPairs = pairs(expEven);
inline constexpr std::array<Pair, 6> expOddPairs = pairs(expOdd);
inline constexpr std::array<Pair, 7> sinTailPairs = pairs(sinTail);
inline constexpr std::array<Pair, 7> cosTailPairs = pairs(cosTail);
inline constexpr std::array<Pair, 9> atanhTailPairs = pairs(atanhTail);

inline Double2 add(Double2 a, Double2 b) { return _mm_add_pd(a, b); }
inline Double2 sub(Double2 a, Double2 b) { return _mm_sub_pd(a, b); }
inline Double2 mul(Double2 a, Double2 b) { return _mm_mul_pd(a, b); }
inline Double2 pick(__m128i m, Double2 a, Double2 b) {   // m ? a : b per 64-bit lane
    const Double2 md = _mm_castsi128_pd(m);
    return _mm_or_pd(_mm_and_pd(md, a), _mm_andnot_pd(md, b));
}

template <std::size_t N>
inline __attribute__((always_inline)) Double2 horner(Double2 t, const std::array<Pair, N>& c) {
    Double2 sum = load(c[N - 1]);
#pragma GCC unroll 16
    for (std::size_t i = N - 1; i > 0; --i)
        sum = add(load(c[i - 1]), mul(t, sum));
    return sum;
}

struct Rounded {
    Double2 value;
    __m128i bits;
};

inline Rounded roundNearest(Double2 v) {
    const Double2 shifted = add(v, constant(roundingShift));
    return {sub(shifted, constant(roundingShift)),
            _mm_sub_epi64(_mm_castpd_si128(shifted), _mm_castpd_si128(constant(roundingShift)))};
}

inline Double2 powerOfTwo(__m128i k) {
    return _mm_castsi128_pd(_mm_slli_epi64(_mm_add_epi64(k, _mm_set1_epi64x(1023)), 52));
}

struct Ln2Reduced {
    Double2 r;
    __m128i k;
};

inline Ln2Reduced reduceByLn2(Double2 y) {
    const Rounded k = roundNearest(mul(y, constant(invLn2)));
    return {sub(sub(y, mul(k.value, constant(ln2Hi))), mul(k.value, constant(ln2Lo))), k.bits};
}

inline Double2 expm1Reduced(Double2 r) {
    const Double2 r2 = mul(r, r);
    return add(r, mul(r2, add(horner(r2, expEvenPairs), mul(r, horner(r2, expOddPairs)))));
}

// All ones in a 64-bit lane whose low 32 bits equal `value`'s.
inline __m128i equalLow32(__m128i a, __m128i value) {
    const __m128i eq = _mm_cmpeq_epi32(a, value);
    return _mm_shuffle_epi32(eq, _MM_SHUFFLE(2, 2, 0, 0));
}

inline __attribute__((always_inline)) Double2 cosHalf(Double2 xd) {
    const Rounded k = roundNearest(mul(xd, constant(twoOverPi)));
    const Double2 r = sub(sub(xd, mul(k.value, constant(pio2Hi))), mul(k.value, constant(pio2Lo)));
    const Double2 r2 = mul(r, r);
    const Double2 sinR = add(r, mul(mul(r, r2), horner(r2, sinTailPairs)));
    const Double2 cosR =
        add(sub(constant(1.0), mul(constant(0.5), r2)), mul(mul(r2, r2), horner(r2, cosTailPairs)));
    const __m128i one = _mm_set1_epi64x(1);
    const __m128i odd = equalLow32(_mm_and_si128(k.bits, one), one);
    const Double2 v = pick(odd, sinR, cosR);
    // Negation flips the sign bit: bit 1 of quadrant + 1, moved to bit 63.
    const __m128i sign =
        _mm_slli_epi64(_mm_and_si128(_mm_add_epi64(k.bits, one), _mm_set1_epi64x(2)), 62);
    return _mm_xor_pd(v, _mm_castsi128_pd(sign));
}

inline __attribute__((always_inline)) Double2 expHalf(Double2 y) {
    y = _mm_max_pd(constant(-104.0), y);   // y < -104 ? -104 : y, NaN passes
    y = _mm_min_pd(constant(89.0), y);     // y > 89 ? 89 : y
    const Ln2Reduced reduced = reduceByLn2(y);
    return mul(powerOfTwo(reduced.k), add(constant(1.0), expm1Reduced(reduced.r)));
}

// The general path of log1p, for x > -1 and finite.
inline __attribute__((always_inline)) Double2 log1pHalf(Double2 xd) {
    const Double2 u = add(constant(1.0), xd);
    const Double2 c = sub(xd, sub(u, constant(1.0)));
    const __m128i bits = _mm_castpd_si128(u);
    const __m128i mantissaBits = _mm_set1_epi64x((std::int64_t{1} << 52) - 1);
    Double2 m = _mm_castsi128_pd(
        _mm_or_si128(_mm_and_si128(bits, mantissaBits), _mm_castpd_si128(constant(1.0))));
    // The exponent field as two int32 (low dwords of the lanes), less the bias, in double.
    const __m128i field = _mm_shuffle_epi32(_mm_srli_epi64(bits, 52), _MM_SHUFFLE(3, 3, 2, 0));
    Double2 e = _mm_cvtepi32_pd(_mm_sub_epi32(field, _mm_set1_epi32(1023)));
    const __m128i aboveSqrt2 = _mm_castpd_si128(_mm_cmpgt_pd(m, constant(sqrt2)));
    m = pick(aboveSqrt2, mul(constant(0.5), m), m);
    e = pick(aboveSqrt2, add(e, constant(1.0)), e);
    const Double2 f = sub(m, constant(1.0));
    const Double2 s = _mm_div_pd(f, add(constant(2.0), f));
    const Double2 s2 = mul(s, s);
    const Double2 twoS = mul(constant(2.0), s);
    const Double2 logM = add(twoS, mul(mul(twoS, s2), horner(s2, atanhTailPairs)));
    return add(add(mul(e, constant(ln2)), logM), _mm_div_pd(c, u));
}

// f on the lanes of a Float4 set in `bits`, two lanes per double register: float to double,
// the double form, back to float. The other lanes come back unspecified.
template <Double2 (*f)(Double2)>
inline Float4 onLanes(Float4 x, int bits) {
    const __m128 v = std::bit_cast<__m128>(x);
    if ((bits & 0x9) == 0) {   // lanes 1 and 2 at most: one register
        const __m128 middle = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 2, 1));
        const __m128 y = _mm_cvtpd_ps(f(_mm_cvtps_pd(middle)));
        return std::bit_cast<Float4>(_mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 0, 0)));
    }
    const __m128 low = _mm_cvtpd_ps(f(_mm_cvtps_pd(v)));
    if ((bits & 0xC) == 0) {
        return std::bit_cast<Float4>(low);
    }
    const __m128 high = _mm_cvtpd_ps(f(_mm_cvtps_pd(_mm_movehl_ps(v, v))));
    return std::bit_cast<Float4>(_mm_movelh_ps(low, high));
}

}   // namespace lanes

inline Float4 cos(Float4 x, int bits) noexcept { return lanes::onLanes<lanes::cosHalf>(x, bits); }
inline Float4 exp(Float4 x, int bits) noexcept { return lanes::onLanes<lanes::expHalf>(x, bits); }

inline Float4 log1p(Float4 x, int bits) noexcept {
    Float4 result = lanes::onLanes<lanes::log1pHalf>(x, bits);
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
