#include "dsp/lanes/detune_voices_lanes.h"

#include "dsp/wide/lane_lines_wide.h"
#include "dsp/wide/portable_math_wide.h"

// The detune voices' 256-bit forms: two samples of the voices in one register.

VZ_WIDE void DetuneVoicesLanes::runWide(const Float4* x, Float4* up, Float4* down, int frames,
                                        int voicedBits, bool wider) {
    VoicedPair pairs[maxRunFrames / 2];
    Voiced last;
    findVoicesWide(pairs, last, frames, voicedBits, wider);
    readVoicesWide(pairs, last, x, up, down, 0, frames);
}

VZ_WIDE void DetuneVoicesLanes::readVoicesWide(const VoicedPair* pairs, const Voiced& last,
                                               const Float4* x, Float4* up, Float4* down, int from,
                                               int frames) {
    const __m256 one = _mm256_set1_ps(1.0f);
    int n = from;
    // Both samples' writes come first. Sample n's reads still find what run<true> finds:
    // with LaneLines' clamps, the reads of a sample that writes slot w touch the slots from
    // w + 2 round to w - 1, never w + 1, where sample n + 1 writes.
    // pushAll's slot in a register for the pairs (the line stores would otherwise send it
    // through memory at every sample).
    int slot = lines.slot[0];
    for (const VoicedPair* pair = pairs + from / 2; n + 2 <= frames; n += 2, ++pair) {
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

using Float16 = float __attribute__((vector_size(64)));
using Float8 = float __attribute__((vector_size(32)));

// _mm_shuffle_ps(a, b, _MM_SHUFFLE(i3, i2, i1, i0)) in each quarter.
template <int i0, int i1, int i2, int i3>
VZ_WIDER_INLINE inline Float16 shuffleQuarters(Float16 a, Float16 b) {
    return __builtin_shufflevector(a, b, i0, i1, 16 + i2, 16 + i3, 4 + i0, 4 + i1, 20 + i2, 20 + i3,
                                   8 + i0, 8 + i1, 24 + i2, 24 + i3, 12 + i0, 12 + i1, 28 + i2,
                                   28 + i3);
}
// _mm_unpacklo_ps and _mm_unpackhi_ps in each quarter.
VZ_WIDER_INLINE inline Float16 unpackLowQuarters(Float16 a, Float16 b) {
    return __builtin_shufflevector(a, b, 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
}
VZ_WIDER_INLINE inline Float16 unpackHighQuarters(Float16 a, Float16 b) {
    return __builtin_shufflevector(a, b, 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15,
                                   31);
}
VZ_WIDER_INLINE inline Float16 quarters(const float* a, const float* b, const float* c,
                                        const float* d) {
    const Float8 low =
        __builtin_shufflevector(std::bit_cast<Float4>(_mm_loadu_ps(a)),
                                std::bit_cast<Float4>(_mm_loadu_ps(b)), 0, 1, 2, 3, 4, 5, 6, 7);
    const Float8 high =
        __builtin_shufflevector(std::bit_cast<Float4>(_mm_loadu_ps(c)),
                                std::bit_cast<Float4>(_mm_loadu_ps(d)), 0, 1, 2, 3, 4, 5, 6, 7);
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
VZ_WIDER_INLINE inline Float16 halves(const float* low, const float* high) {
    return __builtin_shufflevector(*reinterpret_cast<const Float8*>(low),
                                   *reinterpret_cast<const Float8*>(high), 0, 1, 2, 3, 4, 5, 6, 7,
                                   8, 9, 10, 11, 12, 13, 14, 15);
}

// wide::cubicAcross for four samples, the two of pair a in the low half and those of b in the
// high one: each quarter as LaneLines::readCubicAcross.
template <int j>
VZ_WIDER_INLINE inline Float16 cubicAcrossFour(const LaneLines<DetuneVoices::capacity>& lines,
                                               const std::int32_t* sa, const std::int32_t* sb,
                                               Float16 t) {
    constexpr int lineOf[3][4] = {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}};
    Float16 row[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const float* line = lines.line[lineOf[j][k]];
        row[k] = quarters(
            &line[static_cast<std::uint32_t>(sa[k])], &line[static_cast<std::uint32_t>(sa[4 + k])],
            &line[static_cast<std::uint32_t>(sb[k])], &line[static_cast<std::uint32_t>(sb[4 + k])]);
    }
    // _MM_TRANSPOSE4_PS in each quarter: y3, y2, y1, y0.
    const Float16 t0 = unpackLowQuarters(row[0], row[1]);
    const Float16 t1 = unpackHighQuarters(row[0], row[1]);
    const Float16 t2 = unpackLowQuarters(row[2], row[3]);
    const Float16 t3 = unpackHighQuarters(row[2], row[3]);
    Float16 y{};
    LaneLines<DetuneVoices::capacity>::cubicSteps(
        shuffleQuarters<0, 1, 0, 1>(t0, t2), shuffleQuarters<2, 3, 2, 3>(t0, t2),
        shuffleQuarters<0, 1, 0, 1>(t1, t3), shuffleQuarters<2, 3, 2, 3>(t1, t3), t, y);
    return y;
}

}   // namespace

VZ_WIDER void DetuneVoicesLanes::runWider(const Float4* x, Float4* up, Float4* down, int frames,
                                          int voicedBits) {
    VoicedPair pairs[maxRunFrames / 2];
    Voiced last;
    if (findVoicesWide(pairs, last, frames, voicedBits, true)) {
        readVoicesWide(pairs, last, x, up, down, 0, frames);
        return;
    }
    // The four samples' writes come first: no read of the run lies at the far end of the
    // line, so none finds a slot that a later sample of the four writes.
    int slot = lines.slot[0];
    int n = 0;
    for (const VoicedPair* pair = pairs; n + 4 <= frames; n += 4, pair += 2) {
        for (int j = 0; j < 4; ++j) {
            lines.writeAll(slot, x[n + j]);
            slot = (slot + 1) & Lines::mask;
        }
        const VoicedPair& a = pair[0];
        const VoicedPair& b = pair[1];
        const Float16 p0 = cubicAcrossFour<0>(lines, a.slot[0], b.slot[0], halves(a.t[0], b.t[0]));
        const Float16 p1 = cubicAcrossFour<1>(lines, a.slot[1], b.slot[1], halves(a.t[1], b.t[1]));
        const Float16 p2 = cubicAcrossFour<2>(lines, a.slot[2], b.slot[2], halves(a.t[2], b.t[2]));
        // wide::unpackThree in each quarter.
        const Float16 pq = shuffleQuarters<3, 3, 0, 0>(p0, p1);
        const Float16 upFirst = p0;
        const Float16 upSecond = shuffleQuarters<0, 2, 1, 1>(pq, p1);
        const Float16 downFirst = shuffleQuarters<2, 3, 0, 0>(p1, p2);
        const Float16 downSecond = shuffleQuarters<1, 2, 3, 3>(p2, p2);
        const Float16 g = halves(a.g, b.g);
        const Float16 h = halves(a.h, b.h);
        const Float16 voicedDown = downFirst * (1.0f - h) + downSecond * h;
        const Float16 voicedUp = upFirst * (1.0f - g) + upSecond * g;
        // Samples n to n + 3 side by side in memory too.
        __builtin_memcpy(up + n, &voicedUp, sizeof voicedUp);
        __builtin_memcpy(down + n, &voicedDown, sizeof voicedDown);
    }
    lines.slot[0] = lines.slot[1] = lines.slot[2] = slot;
    readVoicesWide(pairs, last, x, up, down, n, frames);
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

VZ_WIDE bool DetuneVoicesLanes::findVoicesWide(VoicedPair* pairs, Voiced& last, int frames,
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
    const __m256 voicedMask =
        wide::joined(std::bit_cast<Float4>(voicedLanes), std::bit_cast<Float4>(voicedLanes));
    __m256 kept = wide::joined(phaseUp, phaseDown);
    // The packed write indices of samples n and n + 1, less 2 (LaneLines::position's
    // offset of y3); reduced to the line only in the slots, as the capacity divides 2^32.
    __m256i indexLess2[3];
    wide::packedLanes(
        _mm256_sub_epi32(wide::joined(writeIndex, writeIndex + 1), _mm256_set1_epi32(2)),
        indexLess2);
    const int pairCount = frames / 2;
    __m256 farthest = _mm256_setzero_ps();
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
            const __m256 d = wide::clampedDelay<DetuneVoices::capacity>(delays[j]);
            farthest = _mm256_max_ps(farthest, d);
            wide::readPointsClamped<DetuneVoices::capacity>(indexLess2[j], d, first, t);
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
        _mm256_store_ps(
            pair.h, _mm256_permutevar8x32_ps(downAngle, _mm256_setr_epi32(1, 2, 5, 6, 1, 2, 5, 6)));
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
    // (The odd sample's read comes after every write of the run.)
    constexpr float farEnd = static_cast<float>(DetuneVoices::capacity - 5);
    return _mm256_movemask_ps(_mm256_cmp_ps(farthest, _mm256_set1_ps(farEnd), _CMP_GE_OQ)) != 0;
}
