/*
 * Runs two blocks of modulated all-pass lanes at once, section a in the lower 128 bits of each
 * 256-bit register and section b in the upper. readRunPair takes read places worked out
 * beforehand, replaces the inputs in xa and xb by the outputs, and feeds both sets of delay lines
 * as it goes. Samples run strictly in order, since a read may reach a value that an earlier sample
 * of the run wrote. The processor must have AVX2.
 */
#include "allpass_pair_wide.h"

#include <immintrin.h>
#include <bit>
#include <cstdint>

namespace {

// GCC gives __m256 the arithmetic operators, lane by lane as the intrinsics.
using Float8 = __m256;

__attribute__((target("avx2"))) inline Float8 joined(__m128 low, __m128 high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}
__attribute__((target("avx2"))) inline Float4 lowHalf(Float8 v) {
    return std::bit_cast<Float4>(_mm256_castps256_ps128(v));
}
__attribute__((target("avx2"))) inline Float4 highHalf(Float8 v) {
    return std::bit_cast<Float4>(_mm256_extractf128_ps(v, 1));
}

}   // namespace

__attribute__((target("avx2"))) void readRunPair(ModulatedAllpassLanes& a, ModulatedAllpassLanes& b,
                                                 const ModulatedAllpassLanes::Lines::Place* placesA,
                                                 const ModulatedAllpassLanes::Lines::Place* placesB,
                                                 Float4* xa, Float4* xb, int frames) {
    using Lines = ModulatedAllpassLanes::Lines;
    constexpr int mask = ModulatedAllpass::capacity - 1;
    const Float8 g = joined(std::bit_cast<__m128>(a.gain), std::bit_cast<__m128>(b.gain));
    // Lane 0's slot stands for the whole section, so the lanes of a section must enter with equal
    // slots; the last loop hands the final slot back to each of them.
    int slotA = a.lines.slot[0];
    int slotB = b.lines.slot[0];
    for (int n = 0; n < frames; ++n) {
        const std::int32_t* fa = reinterpret_cast<const std::int32_t*>(&placesA[n].first);
        const std::int32_t* fb = reinterpret_cast<const std::int32_t*>(&placesB[n].first);
        // Row k: y3 y2 y1 y0 of lane k, section a below, section b above.
        __m256 rows[Lines::lanes];
        for (int k = 0; k < Lines::lanes; ++k) {
            // Four floats are loaded in one go without wrapping, so the first index plus 3 must
            // lie inside the line's storage.
            rows[k] = joined(_mm_loadu_ps(&a.lines.line[k][static_cast<std::uint32_t>(fa[k])]),
                             _mm_loadu_ps(&b.lines.line[k][static_cast<std::uint32_t>(fb[k])]));
        }
        const __m256 low = _mm256_unpacklo_ps(rows[0], rows[1]);
        const __m256 high = _mm256_unpackhi_ps(rows[0], rows[1]);
        const Float8 t =
            joined(std::bit_cast<__m128>(placesA[n].t), std::bit_cast<__m128>(placesB[n].t));
        // The shuffles turn rows of lanes into one register per tap: low holds y3 and y2 of lanes
        // 0 and 1, high holds their y1 and y0, and rows[2] adds lane 2. The fourth place just
        // receives some value of row 2 as filler.
        const Float8 y3 = _mm256_shuffle_ps(low, rows[2], _MM_SHUFFLE(1, 0, 1, 0));
        const Float8 y2 = _mm256_shuffle_ps(low, rows[2], _MM_SHUFFLE(1, 1, 3, 2));
        const Float8 y1 = _mm256_shuffle_ps(high, rows[2], _MM_SHUFFLE(2, 2, 1, 0));
        const Float8 y0 = _mm256_shuffle_ps(high, rows[2], _MM_SHUFFLE(3, 3, 3, 2));
        Float8 d{};
        Lines::cubicSteps(y3, y2, y1, y0, t, d);
        const Float8 x = joined(std::bit_cast<__m128>(xa[n]), std::bit_cast<__m128>(xb[n]));
        // With g = 0.5, an input of 1 and a silent line, v = 1 is stored and -0.5 comes out at
        // once.
        const Float8 v = x + g * d;
        a.lines.writeAll(slotA, lowHalf(v));
        b.lines.writeAll(slotB, highHalf(v));
        slotA = (slotA + 1) & mask;
        slotB = (slotB + 1) & mask;
        const Float8 out = d - g * v;
        xa[n] = lowHalf(out);
        xb[n] = highHalf(out);
    }
    for (int k = 0; k < Lines::lanes; ++k) {
        a.lines.slot[k] = slotA;
        b.lines.slot[k] = slotB;
    }
}
