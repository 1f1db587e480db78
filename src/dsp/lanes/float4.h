#pragma once

#include <emmintrin.h>
#include <bit>
#include <cstdint>

// Four floats side by side in one SSE2 register, for identical blocks that run in step (the
// four analysis filters of a meter band, the three band processors). Every operator is the
// IEEE single-precision operation the scalar code does, lane by lane and in the same order,
// so each lane computes exactly the bits of the scalar code it stands for. The helpers below
// keep the scalar code's comparisons too, NaN and signed zero included.
using Float4 = float __attribute__((vector_size(16)));
using Mask4 = std::int32_t __attribute__((vector_size(16)));   // all ones or all zeros per lane
using Int4 = std::int32_t __attribute__((vector_size(16)));

inline Float4 splat(float v) { return Float4{v, v, v, v}; }

// m ? a : b per lane.
inline Float4 select(Mask4 m, Float4 a, Float4 b) {
    return std::bit_cast<Float4>((std::bit_cast<Mask4>(a) & m) | (std::bit_cast<Mask4>(b) & ~m));
}
inline Int4 select(Mask4 m, Int4 a, Int4 b) { return (a & m) | (b & ~m); }

// select(m, a, b), where every lane is known to be set when everyLane.
template <bool everyLane, typename Lanes>
inline Lanes where(Mask4 m, Lanes a, Lanes b) {
    if constexpr (everyLane) {
        return a;
    } else {
        return select(m, a, b);
    }
}

// Bit i set when lane i is set.
inline int laneBits(Mask4 m) { return _mm_movemask_ps(std::bit_cast<__m128>(m)); }
inline bool anyLane(Mask4 m) { return laneBits(m) != 0; }

// The lane bits of the three bands when they run as lanes 0, 1 and 2 (lane 3 idles).
inline constexpr int allBandBits = 0b0111;

// A mask from lane bits, the inverse of laneBits: one load from a table, as the block loops
// ask for it every sample.
inline constexpr Mask4 masksOfBits[16] = {
    {0, 0, 0, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {-1, -1, 0, 0},
    {0, 0, -1, 0}, {-1, 0, -1, 0}, {0, -1, -1, 0}, {-1, -1, -1, 0},
    {0, 0, 0, -1}, {-1, 0, 0, -1}, {0, -1, 0, -1}, {-1, -1, 0, -1},
    {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};
inline Mask4 maskOfBits(int bits) { return masksOfBits[bits & 15]; }

inline Float4 sqrt(Float4 x) {
    return std::bit_cast<Float4>(_mm_sqrt_ps(std::bit_cast<__m128>(x)));
}
inline Float4 abs(Float4 x) {   // clears the sign bit, as std::fabs does
    return std::bit_cast<Float4>(std::bit_cast<Mask4>(x) &
                                 Mask4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
}

// maxps(x, y) is x > y ? x : y, so these match std::max(a, b) = a < b ? b : a and
// std::min(a, b) = b < a ? b : a exactly, NaN and zero signs included.
inline Float4 maxOf(Float4 a, Float4 b) {
    return std::bit_cast<Float4>(_mm_max_ps(std::bit_cast<__m128>(b), std::bit_cast<__m128>(a)));
}
inline Float4 minOf(Float4 a, Float4 b) {
    return std::bit_cast<Float4>(_mm_min_ps(std::bit_cast<__m128>(b), std::bit_cast<__m128>(a)));
}

// limited(x, low, high) of setup_math.h: x < low ? low : (x > high ? high : x), low <= high.
inline Float4 limited(Float4 x, Float4 low, Float4 high) {
    const __m128 upper = _mm_min_ps(std::bit_cast<__m128>(high), std::bit_cast<__m128>(x));
    return std::bit_cast<Float4>(_mm_max_ps(std::bit_cast<__m128>(low), upper));
}

// Lanes 0 and 1 of first, then lanes 0 and 1 of second.
inline Float4 lowHalves(Float4 first, Float4 second) {
    return std::bit_cast<Float4>(
        _mm_movelh_ps(std::bit_cast<__m128>(first), std::bit_cast<__m128>(second)));
}

// static_cast<int> and static_cast<float> per lane (truncation toward zero).
inline Int4 truncated(Float4 x) { return __builtin_convertvector(x, Int4); }
inline Float4 toFloat(Int4 x) { return __builtin_convertvector(x, Float4); }

// Lanes a, b, c, d of x, in that order.
template <int a, int b, int c, int d>
inline Float4 lanesOf(Float4 x) {
    const __m128 v = std::bit_cast<__m128>(x);
    return std::bit_cast<Float4>(_mm_shuffle_ps(v, v, _MM_SHUFFLE(d, c, b, a)));
}
template <int a, int b, int c, int d>
inline Int4 lanesOf(Int4 x) {
    return std::bit_cast<Int4>(
        _mm_shuffle_epi32(std::bit_cast<__m128i>(x), _MM_SHUFFLE(d, c, b, a)));
}
