#pragma once

#include <immintrin.h>
#include <cstdint>

#include "dsp/lanes/lane_lines.h"
#include "dsp/wide/wide_target.h"

// LaneLines' packed reads in 256-bit registers, for code built for AVX2 (see wide_target.h):
// the reads of two sets of lines at once, the first set in the low halves. Each half runs
// the 128-bit form's operations in the same order, so both give the same bits.
namespace wide {

// (Float4 is __m128 to the compiler.)
VZ_WIDE_INLINE inline __m256 joined(__m128 low, __m128 high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}
VZ_WIDE_INLINE inline __m256i joined(Int4 low, Int4 high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(std::bit_cast<__m128i>(low)),
                                   std::bit_cast<__m128i>(high), 1);
}
VZ_WIDE_INLINE inline Float4 lowHalf(__m256 v) {
    return std::bit_cast<Float4>(_mm256_castps256_ps128(v));
}
VZ_WIDE_INLINE inline Float4 highHalf(__m256 v) {
    return std::bit_cast<Float4>(_mm256_extractf128_ps(v, 1));
}

// _MM_TRANSPOSE4_PS in each half: rows r[0..3] to columns, in place.
VZ_WIDE_INLINE inline void transposeHalves(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// The packed read j of lines a at slots sa[0..3] and of lines b at slots sb[0..3], with the
// fractions t: LaneLines::readCubicAcross in each half.
template <int Capacity, int j>
VZ_WIDE_INLINE inline __m256 cubicAcross(const LaneLines<Capacity>& a, const LaneLines<Capacity>& b,
                                         const std::int32_t* sa, const std::int32_t* sb, __m256 t) {
    // The line of packed lane k of packed vector j, as LaneLines::readCubic has them.
    constexpr int lineOf[3][4] = {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}};
    __m256 row[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        row[k] = joined(_mm_loadu_ps(&a.line[lineOf[j][k]][static_cast<std::uint32_t>(sa[k])]),
                        _mm_loadu_ps(&b.line[lineOf[j][k]][static_cast<std::uint32_t>(sb[k])]));
    }
    // Each half transposed: y3, y2, y1, y0.
    transposeHalves(row[0], row[1], row[2], row[3]);
    __m256 y{};
    LaneLines<Capacity>::cubicSteps(row[0], row[1], row[2], row[3], t, y);
    return y;
}

// LaneLines::position on eight lanes, in two parts: the clamp of the delays (a NaN gives 2),
// for callers that use the clamped delays themselves too; then, with the write indices given
// less 2 (they may run past the line: only the slots wrap), the slot of y3 and the fraction.
template <int Capacity>
VZ_WIDE_INLINE inline __m256 clampedDelay(__m256 delay) {
    constexpr int mask = LaneLines<Capacity>::mask;
    return _mm256_min_ps(_mm256_max_ps(delay, _mm256_set1_ps(2.0f)),
                         _mm256_set1_ps(static_cast<float>(mask - 3)));
}
template <int Capacity>
VZ_WIDE_INLINE inline void readPointsClamped(__m256i indexLess2, __m256 d, __m256i& first,
                                             __m256& t) {
    const __m256i i = _mm256_cvttps_epi32(d);
    t = d - _mm256_cvtepi32_ps(i);
    first = _mm256_and_si256(_mm256_sub_epi32(indexLess2, i),
                             _mm256_set1_epi32(LaneLines<Capacity>::mask));
}

// packThree in each half.
VZ_WIDE_INLINE inline void packThree(__m256 a, __m256 b, __m256 c, __m256 d, __m256 (&packed)[3]) {
    const __m256 ab = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 2, 2));
    const __m256 cd = _mm256_shuffle_ps(c, d, _MM_SHUFFLE(0, 0, 2, 2));
    packed[0] = _mm256_shuffle_ps(a, ab, _MM_SHUFFLE(2, 0, 1, 0));
    packed[1] = _mm256_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 2, 1));
    packed[2] = _mm256_shuffle_ps(cd, d, _MM_SHUFFLE(2, 1, 2, 0));
}
// packedLanes in each half.
VZ_WIDE_INLINE inline void packedLanes(__m256i x, __m256i (&packed)[3]) {
    packed[0] = _mm256_shuffle_epi32(x, _MM_SHUFFLE(0, 2, 1, 0));
    packed[1] = _mm256_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 2, 1));
    packed[2] = _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 1, 0, 2));
}

// unpackThree in each half.
VZ_WIDE_INLINE inline void unpackThree(const __m256 (&packed)[3], __m256& a, __m256& b, __m256& c,
                                       __m256& d) {
    const __m256 pq = _mm256_shuffle_ps(packed[0], packed[1], _MM_SHUFFLE(0, 0, 3, 3));
    a = packed[0];
    b = _mm256_shuffle_ps(pq, packed[1], _MM_SHUFFLE(1, 1, 2, 0));
    c = _mm256_shuffle_ps(packed[1], packed[2], _MM_SHUFFLE(0, 0, 3, 2));
    d = _mm256_shuffle_ps(packed[2], packed[2], _MM_SHUFFLE(3, 3, 2, 1));
}

}   // namespace wide
