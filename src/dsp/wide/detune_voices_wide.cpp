#include "dsp/lanes/detune_voices_lanes.h"

#include "dsp/wide/lane_lines_wide.h"
#include "dsp/wide/portable_math_wide.h"

// The detune voices' 256-bit forms: two samples of the voices in one register.

VZ_WIDE void DetuneVoicesLanes::runWide(const Float4* x, Float4* up, Float4* down, int frames,
                                        int voicedBits, bool wider) {
    VoicedPair pairs[maxRunFrames / 2];
    Voiced last;
    findVoicesWide(pairs, last, frames, voicedBits, wider);
    const __m256 one = _mm256_set1_ps(1.0f);
    int n = 0;
    // Both samples' writes come first. Sample n's reads still find what run<true> finds:
    // with LaneLines' clamps, the reads of a sample that writes slot w touch the slots from
    // w + 2 round to w - 1, never w + 1, where sample n + 1 writes.
    // pushAll's slot in a register for the pairs (the line stores would otherwise send it
    // through memory at every sample).
    int slot = lines.slot[0];
    for (const VoicedPair* pair = pairs; n + 2 <= frames; n += 2, ++pair) {
        lines.writeAll(slot, x[n]);
        slot = (slot + 1) & Lines::mask;
        lines.writeAll(slot, x[n + 1]);
        slot = (slot + 1) & Lines::mask;
        __m256 taps[3];
        taps[0] = wide::cubicAcross<DetuneVoices::capacity, 0>(
            lines, lines, pair->slot[0], pair->slot[0] + 4, _mm256_load_ps(pair->t[0]));
        taps[1] = wide::cubicAcross<DetuneVoices::capacity, 1>(
            lines, lines, pair->slot[1], pair->slot[1] + 4, _mm256_load_ps(pair->t[1]));
        taps[2] = wide::cubicAcross<DetuneVoices::capacity, 2>(
            lines, lines, pair->slot[2], pair->slot[2] + 4, _mm256_load_ps(pair->t[2]));
        __m256 upFirst{}, upSecond{}, downFirst{}, downSecond{};
        wide::unpackThree(taps, upFirst, upSecond, downFirst, downSecond);
        const __m256 g = _mm256_load_ps(pair->g);
        const __m256 h = _mm256_load_ps(pair->h);
        const __m256 voicedDown = downFirst * (one - h) + downSecond * h;
        const __m256 voicedUp = upFirst * (one - g) + upSecond * g;
        // Samples n and n + 1 side by side in memory too.
        _mm256_storeu_ps(reinterpret_cast<float*>(up + n), voicedUp);
        _mm256_storeu_ps(reinterpret_cast<float*>(down + n), voicedDown);
    }
    lines.slot[0] = lines.slot[1] = lines.slot[2] = slot;
    if (n < frames) {
        lines.pushAll(x[n]);
        up[n] = mixVoices(lines.readCubicAt(last.places), last.g, last.h, down[n]);
    }
}

namespace {

// select(m, b, a) in one instruction, for masks of whole lanes.
VZ_WIDE_INLINE inline __m256 blended(__m256 a, __m256 b, __m256 m) {
    return _mm256_blendv_ps(a, b, m);
}

}   // namespace

// The weights of `count` pairs from the angles findVoicesWide leaves in them (in g, up of
// the first sample with down's lane 0, the same for the second; in h, down's lanes 1 and 2
// of both), as detuneCrossfadeWeights computes them lane by lane.
template <int count>
VZ_WIDE_INLINE inline void DetuneVoicesLanes::anglesOf(const VoicedPair* pairs, Float4* angles) {
    for (int i = 0; i < count; ++i) {
        angles[3 * i] = std::bit_cast<Float4>(_mm_load_ps(pairs[i].g));
        angles[3 * i + 1] = std::bit_cast<Float4>(_mm_load_ps(pairs[i].g + 4));
        angles[3 * i + 2] = std::bit_cast<Float4>(_mm_load_ps(pairs[i].h));
    }
}

template <int count>
VZ_WIDE_INLINE inline void DetuneVoicesLanes::weighPairsWide(VoicedPair* pairs) {
    Float4 angles[3 * count];
    anglesOf<count>(pairs, angles);
    Float4 cosines[3 * count];
    portable::wide::cosOneChain<3 * count>(angles, cosines);
    weighByCosines<count>(pairs, cosines);
}

template <int count>
VZ_WIDE_INLINE inline void DetuneVoicesLanes::weighByCosines(VoicedPair* pairs,
                                                             const Float4* cosines) {
    const __m256 one = _mm256_set1_ps(1.0f);
    for (int i = 0; i < count; ++i) {
        // g of both samples, with h's lane 0 in lane 3
        const __m256 weights = (one - wide::joined(cosines[3 * i], cosines[3 * i + 1])) * 0.5f;
        const Float4 rest = (1.0f - cosines[3 * i + 2]) * 0.5f;
        _mm256_store_ps(pairs[i].g, weights);
        _mm256_store_ps(pairs[i].h,
                        _mm256_blend_ps(_mm256_permute_ps(weights, _MM_SHUFFLE(3, 3, 3, 3)),
                                        _mm256_permutevar8x32_ps(
                                            _mm256_castps128_ps256(std::bit_cast<__m128>(rest)),
                                            _mm256_setr_epi32(0, 0, 1, 0, 2, 2, 3, 2)),
                                        0x66));
    }
}

VZ_WIDER void DetuneVoicesLanes::weighAllWider(VoicedPair* pairs, int pairCount) {
    // Four pairs' twelve cosines in six registers of eight doubles: six chains in flight.
    constexpr int count = 4;
    int i = 0;
    for (; i + count <= pairCount; i += count) {
        Float4 angles[3 * count];
        anglesOf<count>(pairs + i, angles);
        Float4 cosines[3 * count];
        portable::wide::cosOneChainWider<3 * count / 2>(angles, cosines);
        weighByCosines<count>(pairs + i, cosines);
    }
    for (; i + 2 <= pairCount; i += 2) {
        weighPairsWide<2>(pairs + i);
    }
    if (i < pairCount) {
        weighPairsWide<1>(pairs + i);
    }
}

VZ_WIDE void DetuneVoicesLanes::findVoicesWide(VoicedPair* pairs, Voiced& last, int frames,
                                               int voicedBits, bool wider) {
    constexpr int mask = DetuneVoices::capacity - 1;
    const Mask4 voicedLanes = maskOfBits(voicedBits);
    const bool everyVoiced = voicedBits == allBandBits;
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 windows = wide::joined(window, window);
    const __m256 upDelays = wide::joined(delayUp, delayUp);
    const __m256 downDelays = wide::joined(delayDown, delayDown);
    // The phases of both voices, up beside down, advancePhases on both halves at once.
    const __m256 increments = wide::joined(incUp, incDown);
    const __m256 voicedMask = wide::joined(std::bit_cast<Float4>(voicedLanes), std::bit_cast<Float4>(voicedLanes));
    __m256 kept = wide::joined(phaseUp, phaseDown);
    // The packed write indices of samples n and n + 1, less 2 (LaneLines::position's
    // offset of y3); reduced to the line only in the slots, as the capacity divides 2^32.
    __m256i indexLess2[3];
    wide::packedLanes(_mm256_sub_epi32(wide::joined(writeIndex, writeIndex + 1), _mm256_set1_epi32(2)),
                      indexLess2);
    const int pairCount = frames / 2;
    for (int i = 0; i < pairCount; ++i) {
        VoicedPair& pair = pairs[i];
        __m256 phases[2];
        for (int j = 0; j < 2; ++j) {
            __m256 p = kept + increments;
            p = blended(p, p - 1.0f, _mm256_cmp_ps(p, one, _CMP_GE_OQ));
            // With every band lane voiced, lane 3 idles along.
            kept = everyVoiced ? p : blended(kept, p, voicedMask);
            phases[j] = p;
        }
        // placesAt for both samples, the first in the low halves.
        const __m256 up = _mm256_permute2f128_ps(phases[0], phases[1], 0x20);
        const __m256 down = _mm256_permute2f128_ps(phases[0], phases[1], 0x31);
        __m256 p2 = up + 0.5f;
        p2 = blended(p2, p2 - 1.0f, _mm256_cmp_ps(p2, one, _CMP_GE_OQ));
        __m256 q2 = down + 0.5f;
        q2 = blended(q2, q2 - 1.0f, _mm256_cmp_ps(q2, one, _CMP_GE_OQ));
        __m256 delays[3];
        wide::packThree((one - p2) * windows + upDelays, (one - up) * windows + upDelays,
                        q2 * windows + downDelays, down * windows + downDelays, delays);
        for (int j = 0; j < 3; ++j) {
            __m256i first{};
            __m256 t{};
            wide::readPointsClamped<DetuneVoices::capacity>(
                indexLess2[j], wide::clampedDelay<DetuneVoices::capacity>(delays[j]), first, t);
            _mm256_store_ps(pair.t[j], t);
            _mm256_store_si256(reinterpret_cast<__m256i*>(pair.slot[j]), first);
            indexLess2[j] = _mm256_add_epi32(indexLess2[j], _mm256_set1_epi32(2));
        }
        // The angles of the weights, lane by lane as detuneCrossfadeWeights computes them, in
        // three registers' worth for the pass below: up of the first sample with down's lane
        // 0 (in g), the same for the second, then down's lanes 1 and 2 of both (in h).
        const __m256 upAngle = twoPi * up;
        const __m256 downAngle = twoPi * down;
        _mm256_store_ps(pair.g, _mm256_blend_ps(upAngle, _mm256_permute_ps(downAngle, 0), 0x88));
        _mm256_store_ps(pair.h, _mm256_permutevar8x32_ps(downAngle,
                                                         _mm256_setr_epi32(1, 2, 5, 6, 1, 2, 5, 6)));
    }
    // The weights (1 - cos) / 2 in a pass of their own: its pairs do not wait for each
    // other, so the long chains of the cosines overlap.
    if (wider) {
        weighAllWider(pairs, pairCount);
    } else {
        int i = 0;
        for (; i + 2 <= pairCount; i += 2) {
            weighPairsWide<2>(pairs + i);
        }
        if (i < pairCount) {
            weighPairsWide<1>(pairs + i);
        }
    }
    phaseUp = wide::lowHalf(kept);
    phaseDown = wide::highHalf(kept);
    writeIndex = (writeIndex + 2 * pairCount) & mask;
    if (frames % 2 != 0) {
        findVoices(&last, 1, voicedBits);   // an odd sample left over
    }
}
