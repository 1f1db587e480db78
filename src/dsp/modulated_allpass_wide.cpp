/*
 * Runs the line reads and writes of two allpass sections together, a in the low half of each
 * 256-bit register and b in the high half. The read places must already be computed for the same
 * frames; oscillators and writeIndex are not touched here. Each sample interpolates the delayed
 * value, writes the line and replaces its input in place. One shared write slot per section serves
 * when all band lanes run in step; otherwise runBits selects the lanes to push.
 */
#include "modulated_allpass_wide.h"

#include <immintrin.h>
#include <cstdint>

#include "lane_lines_wide.h"

namespace {

using Place = ModulatedAllpassLanes::Lines::Place;

// ModulatedAllpassLanes::run for two sections; inStep as there.
template <bool inStep>
[[gnu::target("avx2"), gnu::always_inline]] inline void runBoth(
    ModulatedAllpassLanes& a, ModulatedAllpassLanes& b, const Place* placesA, const Place* placesB,
    Float4* xa, Float4* xb, int frames, int runBits) {
    using Lines = ModulatedAllpassLanes::Lines;
    constexpr int mask = ModulatedAllpass::capacity - 1;
    const __m256 g = wide::joined(a.gain, b.gain);
    int slotA = a.lines.slot[0];
    int slotB = b.lines.slot[0];
    // One sample at a time, since a short delay may read what the previous sample wrote. Both
    // inputs are loaded before either output is stored, so b must not depend on a's output for the
    // same sample.
    for (int n = 0; n < frames; ++n) {
        const std::int32_t* fa = reinterpret_cast<const std::int32_t*>(&placesA[n].first);
        const std::int32_t* fb = reinterpret_cast<const std::int32_t*>(&placesB[n].first);
        // Row k: y3 y2 y1 y0 of lane k, section a below, section b above.
        __m256 rows[Lines::lanes];
        for (int k = 0; k < Lines::lanes; ++k) {
            rows[k] =
                wide::joined(_mm_loadu_ps(&a.lines.line[k][static_cast<std::uint32_t>(fa[k])]),
                             _mm_loadu_ps(&b.lines.line[k][static_cast<std::uint32_t>(fb[k])]));
        }
        // LaneLines::cubicOfRows in each half.
        const __m256 low = _mm256_unpacklo_ps(rows[0], rows[1]);
        const __m256 high = _mm256_unpackhi_ps(rows[0], rows[1]);
        const __m256 t = wide::joined(placesA[n].t, placesB[n].t);
        // Transposes rows into points: y2, for example, takes element 1 of rows 0, 1 and 2 into
        // lanes 0, 1 and 2. Lane 3 only repeats something from row 2 and carries no band.
        const __m256 y3 = _mm256_shuffle_ps(low, rows[2], _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 y2 = _mm256_shuffle_ps(low, rows[2], _MM_SHUFFLE(1, 1, 3, 2));
        const __m256 y1 = _mm256_shuffle_ps(high, rows[2], _MM_SHUFFLE(2, 2, 1, 0));
        const __m256 y0 = _mm256_shuffle_ps(high, rows[2], _MM_SHUFFLE(3, 3, 3, 2));
        __m256 d{};
        Lines::cubicSteps(y3, y2, y1, y0, t, d);
        const __m256 v = wide::joined(xa[n], xb[n]) + g * d;
        if constexpr (inStep) {
            a.lines.writeAll(slotA, wide::lowHalf(v));
            b.lines.writeAll(slotB, wide::highHalf(v));
            slotA = (slotA + 1) & mask;
            slotB = (slotB + 1) & mask;
        } else {
            a.lines.push(runBits, wide::lowHalf(v));
            b.lines.push(runBits, wide::highHalf(v));
        }
        const __m256 out = d - g * v;
        xa[n] = wide::lowHalf(out);
        xb[n] = wide::highHalf(out);
    }
    // The local slots go back to every lane, which keeps the lanes in step for the next run; push
    // has already moved them in the other form.
    if constexpr (inStep) {
        for (int k = 0; k < Lines::lanes; ++k) {
            a.lines.slot[k] = slotA;
            b.lines.slot[k] = slotB;
        }
    }
}

}   // namespace

__attribute__((target("avx2"))) void readRunsWide(ModulatedAllpassLanes& a,
                                                  ModulatedAllpassLanes& b, const Place* placesA,
                                                  const Place* placesB, Float4* xa, Float4* xb,
                                                  int frames, int runBits) {
    // Both sections must qualify, because one template instance serves the pair: a single lane out
    // of step in either sends both through push.
    if (runBits == allBandBits && a.lines.inStep() && b.lines.inStep()) {
        runBoth<true>(a, b, placesA, placesB, xa, xb, frames, runBits);
    } else {
        runBoth<false>(a, b, placesA, placesB, xa, xb, frames, runBits);
    }
}
