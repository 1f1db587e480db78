#include "dsp/wide/crossover_bank_wide.h"

#include <immintrin.h>

#include "dsp/wide/biquad_pair_wide.h"

namespace {

using wide::BiquadPair;
using wide::Float8;
using wide::Mask8;

VZ_WIDE_INLINE inline Float8 paired(Float4 low, Float4 high) {
    return (Float8)wide::joined(low, high);
}

// BiquadLanes::process, or processWhere with every lane of `live` set or clear.
template <bool everyLane>
VZ_WIDE_INLINE inline Float8 process(BiquadPair& s, Float8 x, Mask8 live) {
    return s.process<everyLane>(x, live);
}
template <bool everyLane>
VZ_WIDE_INLINE inline Float4 process(BiquadLanes& s, Float4 x, Mask4 live) {
    if constexpr (everyLane) {
        return s.process(x);
    } else {
        return s.processWhere(live, x);
    }
}

// The state of the skewed pipeline between iterations: each stage's last output.
struct Pipeline {
    Float8 split;     // low split: stage 1 of sample i, stage 2 of sample i - 1
    Float8 high;      // high split: stage 1 of sample i - 2, stage 2 of sample i - 3
    Float4 allPass;   // low band: all-pass 1 (left, right) of i - 2, all-pass 2 of i - 3
};

// Iteration i: stage 1 of the low split takes sample i, stage 2 of it sample i - 1, the high
// split and the first all-pass sample i - 2, the second stages sample i - 3. everyStage:
// every stage has its sample (i from 3 to frames - 1); else `live` holds the stages that do.
template <bool everyStage>
VZ_WIDE_INLINE inline void iterate(BiquadPair& lowSplit, BiquadPair& highSplit,
                                   BiquadLanes& allPass, Pipeline& p, float inL, float inR,
                                   Mask8 liveSplit, Mask8 liveHigh, Mask4 liveAllPass) {
    // (low left, high part left, low right, high part right) after each low stage.
    const Float4 in = (Float4)_mm_blend_ps(_mm_set1_ps(inL), _mm_set1_ps(inR), 0b1100);
    const Float4 splitFirst = wide::lowHalf((__m256)p.split);
    const Float4 splitSecond = wide::highHalf((__m256)p.split);
    const Float8 splitIn = paired(in, splitFirst);
    const Float4 highPart = lanesOf<1, 1, 3, 3>(splitSecond);
    const Float8 highIn = paired(highPart, wide::lowHalf((__m256)p.high));
    // (low left, low right) of the split, beside all-pass 1's output.
    const Float4 allPassIn = (Float4)_mm_shuffle_ps((__m128)splitSecond, (__m128)p.allPass,
                                                    _MM_SHUFFLE(1, 0, 2, 0));
    p.split = process<everyStage>(lowSplit, splitIn, liveSplit);
    p.high = process<everyStage>(highSplit, highIn, liveHigh);
    p.allPass = process<everyStage>(allPass, allPassIn, liveAllPass);
}

}   // namespace

VZ_WIDE void splitRunWide(BiquadLanes (&lowSplit)[2], BiquadLanes (&highSplit)[2],
                          BiquadLanes (&lowAllPass)[2], const float* inL, const float* inR,
                          Float4* bandL, Float4* bandR, int frames) {
    if (frames <= 0) {
        return;
    }
    BiquadPair low = BiquadPair::of(lowSplit[0], lowSplit[1]);
    BiquadPair high = BiquadPair::of(highSplit[0], highSplit[1]);
    // The all-passes' left and right lanes, first and second section.
    BiquadLanes allPass = BiquadLanes::lowHalvesOf(lowAllPass[0], lowAllPass[1]);

    Pipeline p{};
    // The bands of sample i - 3, after iteration i.
    const auto emit = [&](int n) VZ_WIDE_INLINE {
        // (mid L, high L, mid R, high R); each band's (low, mid, high, 0) is the low band from
        // lane 2 or 3 of the all-passes put into lane 0 of (mid, mid, high, high), lane 3
        // cleared.
        const __m128 upper = (__m128)wide::highHalf((__m256)p.high);
        const __m128 lowBand = (__m128)p.allPass;
        bandL[n] = (Float4)_mm_insert_ps(_mm_unpacklo_ps(upper, upper), lowBand, 0x88);
        bandR[n] = (Float4)_mm_insert_ps(_mm_unpackhi_ps(upper, upper), lowBand, 0xc8);
    };
    // The iterations where some stage has no sample: the first three and the last three.
    const auto edge = [&](int i) VZ_WIDE_INLINE {
        const auto has = [&](int sample) { return sample >= 0 && sample < frames ? -1 : 0; };
        const int s0 = has(i), s1 = has(i - 1), s2 = has(i - 2), s3 = has(i - 3);
        const Mask8 liveSplit{s0, s0, s0, s0, s1, s1, s1, s1};
        const Mask8 liveHigh{s2, s2, s2, s2, s3, s3, s3, s3};
        const Mask4 liveAllPass{s2, s2, s3, s3};
        iterate<false>(low, high, allPass, p, i < frames ? inL[i] : 0.0f,
                       i < frames ? inR[i] : 0.0f, liveSplit, liveHigh, liveAllPass);
        if (s3 != 0) {
            emit(i - 3);
        }
    };
    for (int i = 0; i < 3; ++i) {
        edge(i);
    }
    for (int i = 3; i < frames; ++i) {
        iterate<true>(low, high, allPass, p, inL[i], inR[i], Mask8{}, Mask8{}, Mask4{});
        emit(i - 3);
    }
    for (int i = frames > 3 ? frames : 3; i < frames + 3; ++i) {
        edge(i);
    }

    low.giveStates(lowSplit[0], lowSplit[1]);
    high.giveStates(highSplit[0], highSplit[1]);
    // Lanes 2 and 3 of the all-passes idle at silence; they keep their states.
    allPass.giveLowHalves(lowAllPass[0], lowAllPass[1]);
}
