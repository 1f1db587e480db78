#include "dsp/band/depth_stage.h"

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "dsp/band/band_constants.h"
#include "dsp/band/depth_history.h"
#include "dsp/wide/lane_lines_wide.h"

// The depth stage's 256-bit forms: a piece in which every band runs deep, each sample's left
// and right sides in one register.

namespace {

constexpr const SharedVoicing& v = bandVoicing;

}   // namespace

// A sample's reflections before their filters, left beside right: (earlyL | earlyR) and
// (crossR | crossL) as deepenPieceWide's filters take them, and the sample (left | right).
struct DepthStage::WideReflection {
    __m256 early, cross, sample;
};

struct DepthStage::ReadsAcrossTime {
    alignas(32) float modulation[3][bandPieceFrames];
    alignas(32) float taps[3][8];
    alignas(32) std::int32_t starts[bandPieceFrames / 8][3][8];
};

VZ_WIDE void DepthStage::deepenPieceWide(const BandSample* steps, Float4* outL, Float4* outR,
                                         int frames, bool wider) {
    alignas(32) WideReflection wet[bandPieceFrames];
    if (readsFitAcrossTime) {
        reflectAcrossTimeWide(steps, frames, wet, wider);
    } else {
        reflectBySampleWide(steps, frames, wet);
    }
    mixWide(steps, wet, outL, outR, frames);
}

namespace {

// The weights of the taps in the early and the cross reflections. A subtraction is the
// addition of the negated product, bit for bit.
constexpr float earlyFirst = v.earlyFirstTap;
constexpr float earlySecond = v.earlySecondTap;
constexpr float crossFirst = v.crossFirstTap;
constexpr float crossSecond = v.crossSecondTap;

// LaneLines::position's clamp and truncation.
VZ_WIDE_INLINE inline __m256i truncated(__m256 delay) {
    return _mm256_cvttps_epi32(wide::clampedDelay<bandHistoryCapacity>(delay));
}

// Where band b's eight reads (taps 0, 2, 5, 7 on the left history, 4, 6, 1, 3 on the
// right, those in `signs` subtracting the modulation) start if each reads along its line,
// one slot on from one sample to the next, for all eight samples; -1 for a read that does
// not. The clamp and the truncation of LaneLines::position keep the order of the delays,
// so a read whose smallest and largest delays of the eight truncate alike truncates alike
// at every sample; it must not reach the end of the line either.
VZ_WIDE_INLINE inline __m256i startsAlong(__m256 taps, __m256 signs, __m256 modulation,
                                          int indexLess2) {
    constexpr int mask = bandHistoryCapacity - 1;
    __m256 high = _mm256_max_ps(modulation, _mm256_permute2f128_ps(modulation, modulation, 1));
    __m256 low = _mm256_min_ps(modulation, _mm256_permute2f128_ps(modulation, modulation, 1));
    high = _mm256_max_ps(high, _mm256_permute_ps(high, _MM_SHUFFLE(1, 0, 3, 2)));
    low = _mm256_min_ps(low, _mm256_permute_ps(low, _MM_SHUFFLE(1, 0, 3, 2)));
    high = _mm256_max_ps(high, _mm256_permute_ps(high, _MM_SHUFFLE(2, 3, 0, 1)));
    low = _mm256_min_ps(low, _mm256_permute_ps(low, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m256 least = _mm256_blendv_ps(low, _mm256_xor_ps(high, signs), signs);
    const __m256 most = _mm256_blendv_ps(high, _mm256_xor_ps(low, signs), signs);
    const __m256i shortest = truncated(taps + least);
    const __m256i first = _mm256_and_si256(
        _mm256_sub_epi32(_mm256_set1_epi32(indexLess2), shortest), _mm256_set1_epi32(mask));
    const __m256i along = _mm256_and_si256(_mm256_cmpeq_epi32(shortest, truncated(taps + most)),
                                           _mm256_cmpgt_epi32(_mm256_set1_epi32(mask - 6), first));
    return _mm256_or_si256(first, _mm256_xor_si256(along, _mm256_set1_epi32(-1)));
}

// One depth read of band b's line at eight consecutive samples, the first of which writes
// at index + 2: the delays, the clamp and the fractions as LaneLines::position has them,
// and the cubic of LaneLines::readCubic. Where the read runs along its line (start, from
// startsAlong), four loads fetch each point of all eight samples; otherwise the points
// come one by one.
VZ_WIDE_INLINE inline __m256 readAcrossTime(const float* line, __m256i indexLess2, __m256 delay,
                                            int start) {
    __m256i first{};
    __m256 t{};
    wide::readPointsClamped<bandHistoryCapacity>(
        indexLess2, wide::clampedDelay<bandHistoryCapacity>(delay), first, t);
    __m256 y3{}, y2{}, y1{}, y0{};
    if (start >= 0) [[likely]] {
        const float* p = line + start;
        y3 = _mm256_loadu_ps(p);
        y2 = _mm256_loadu_ps(p + 1);
        y1 = _mm256_loadu_ps(p + 2);
        y0 = _mm256_loadu_ps(p + 3);
    } else {
        y3 = _mm256_i32gather_ps(line, first, 4);
        y2 = _mm256_i32gather_ps(line + 1, first, 4);
        y1 = _mm256_i32gather_ps(line + 2, first, 4);
        y0 = _mm256_i32gather_ps(line + 3, first, 4);
    }
    __m256 y{};
    LaneLines<bandHistoryCapacity>::cubicSteps(y3, y2, y1, y0, t, y);
    return y;
}

// Rows r[0..7] of eight lanes to eight vectors, vector k holding lane k of every row.
VZ_WIDE_INLINE inline void transposeEight(__m256 (&r)[8]) {
    wide::transposeHalves(r[0], r[1], r[2], r[3]);
    wide::transposeHalves(r[4], r[5], r[6], r[7]);
    const __m256 u[8] = {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]};
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        r[k] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
        r[k + 4] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
    }
}

// The sum of a band's eight taps (tap0, tap2, tap5, tap7, tap4, tap6, tap1, tap3) as the
// early and cross reflections, left and right, in rows b and 4 + b.
VZ_WIDE_INLINE inline void reflectionsOfTaps(const __m256 (&tap)[8], int b, __m256 (&early)[8],
                                             __m256 (&cross)[8]) {
    early[b] = _mm256_set1_ps(earlyFirst) * tap[0] + _mm256_set1_ps(-earlySecond) * tap[1];
    early[4 + b] = _mm256_set1_ps(earlyFirst) * tap[4] + _mm256_set1_ps(earlySecond) * tap[5];
    cross[b] = _mm256_set1_ps(-crossFirst) * tap[2] + _mm256_set1_ps(-crossSecond) * tap[3];
    cross[4 + b] = _mm256_set1_ps(crossFirst) * tap[6] + _mm256_set1_ps(crossSecond) * tap[7];
}

// The rows of reflectionsOfTaps (band 2 again in rows 3 and 7) to samples n to n + 7.
template <typename Reflection>
VZ_WIDE_INLINE inline void intoSamples(__m256 (&early)[8], __m256 (&cross)[8], Reflection* wet) {
    early[3] = early[2];
    early[7] = early[6];
    cross[3] = cross[2];
    cross[7] = cross[6];
    transposeEight(early);
    transposeEight(cross);
    for (int k = 0; k < 8; ++k) {
        wet[k].early = early[k];
        wet[k].cross = cross[k];
    }
}

}   // namespace

VZ_WIDE void DepthStage::reflectAcrossTimeWide(const BandSample* steps, int frames,
                                               WideReflection* wet, bool wider) {
    constexpr int mask = bandHistoryCapacity - 1;
    // The whole piece into the history lines first: no read reaches back to where a later
    // sample of the piece writes (readsFitAcrossTime). The oscillator's modulation of each
    // band, sample by sample, for the reads.
    ReadsAcrossTime reads;
    auto& modulation = reads.modulation;
    Float4 s = depthS;
    Float4 c = depthC;
    int slotLeft = historyLeft.slot[0];
    int slotRight = historyRight.slot[0];
    for (int n = 0; n < frames; ++n) {
        Reflection sample{};
        intoHistory(steps[n], slotLeft, slotRight, sample);
        wet[n].sample = wide::joined(sample.left, sample.right);
        s = s + depthK * c;
        c = c - depthK * s;
        const Float4 m = s * tapModDepth;
        for (int b = 0; b < 3; ++b) {
            modulation[b][n] = m[b];
        }
    }
    const int padded = (frames + 7) & ~7;
    for (int n = frames; n < padded; ++n) {
        for (int b = 0; b < 3; ++b) {
            modulation[b][n] = modulation[b][frames - 1];
        }
    }
    for (int j = 0; j < 3; ++j) {
        historyLeft.slot[j] = slotLeft;
        historyRight.slot[j] = slotRight;
    }
    depthS = s;
    depthC = c;

    // Eight samples at a time, each read of each band for all eight: taps 0, 2, 5, 7 on the
    // left history and 4, 6, 1, 3 on the right; 2, 7, 4 and 1 subtract the modulation.
    constexpr int tapOf[8] = {0, 2, 5, 7, 4, 6, 1, 3};
    constexpr bool subtracts[8] = {false, true, false, true, true, false, true, false};
    const __m256 minus = _mm256_set1_ps(-0.0f);
    alignas(32) float signOf[8];
    auto& taps = reads.taps;
    for (int k = 0; k < 8; ++k) {
        signOf[k] = subtracts[k] ? -0.0f : 0.0f;
        for (int b = 0; b < 3; ++b) {
            taps[b][k] = tapDelay[tapOf[k]][b];
        }
    }
    const __m256 signs = _mm256_load_ps(signOf);
    const __m256i steps8 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Where the reads start, ahead of them: a read's slot then comes from memory that its
    // loads need not wait for.
    auto& starts = reads.starts;
    for (int n = 0; n < padded; n += 8) {
        for (int b = 0; b < 3; ++b) {
            _mm256_store_si256(
                reinterpret_cast<__m256i*>(starts[n / 8][b]),
                startsAlong(_mm256_load_ps(taps[b]), signs, _mm256_load_ps(&modulation[b][n]),
                            historyIndex[b] - 2 + n));
        }
    }
    if (wider) {
        readAcrossTimeWider(reads, padded, wet);
        historyIndex = (historyIndex + frames) & mask;
        return;
    }
    for (int n = 0; n < padded; n += 8) {
        __m256 early[8];   // earlyL of bands 0, 1, 2, (again), earlyR of bands 0, 1, 2, (again)
        __m256 cross[8];   // crossR beside crossL likewise
        for (int b = 0; b < 3; ++b) {
            const __m256 plus = _mm256_load_ps(&modulation[b][n]);
            const __m256 less = _mm256_xor_ps(plus, minus);
            const int firstLess2 = historyIndex[b] - 2 + n;
            const __m256i indexLess2 = _mm256_add_epi32(_mm256_set1_epi32(firstLess2), steps8);
            const std::int32_t* start = starts[n / 8][b];
            // (tap0, tap2, tap5, tap7, tap4, tap6, tap1, tap3)
            __m256 tap[8];
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) {
                const float* line = k < 4 ? historyLeft.line[b] : historyRight.line[b];
                tap[k] = readAcrossTime(line, indexLess2,
                                        _mm256_set1_ps(taps[b][k]) + (subtracts[k] ? less : plus),
                                        start[k]);
            }
            reflectionsOfTaps(tap, b, early, cross);
        }
        intoSamples(early, cross, wet + n);
    }
    historyIndex = (historyIndex + frames) & mask;
}

namespace {

using Float16 = float __attribute__((vector_size(64)));
using Float8 = float __attribute__((vector_size(32)));

VZ_WIDER_INLINE inline Float16 joinedEights(__m256 low, __m256 high) {
    return __builtin_shufflevector((Float8)low, (Float8)high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                   12, 13, 14, 15);
}

// readAcrossTime for two reads of one line, a in the low half and b in the high one, where
// both run along the line; else each on its own.
VZ_WIDER_INLINE inline void readTwoAcrossTime(const float* line, __m256i indexLess2, __m256 delayA,
                                              __m256 delayB, int startA, int startB, __m256& a,
                                              __m256& b) {
    if (startA >= 0 && startB >= 0) [[likely]] {
        using Int16 = std::int32_t __attribute__((vector_size(64)));
        const Float16 d = joinedEights(wide::clampedDelay<bandHistoryCapacity>(delayA),
                                       wide::clampedDelay<bandHistoryCapacity>(delayB));
        const Float16 t = d - __builtin_convertvector(__builtin_convertvector(d, Int16), Float16);
        const float* p = line + startA;
        const float* q = line + startB;
        const Float16 y3 = joinedEights(_mm256_loadu_ps(p), _mm256_loadu_ps(q));
        const Float16 y2 = joinedEights(_mm256_loadu_ps(p + 1), _mm256_loadu_ps(q + 1));
        const Float16 y1 = joinedEights(_mm256_loadu_ps(p + 2), _mm256_loadu_ps(q + 2));
        const Float16 y0 = joinedEights(_mm256_loadu_ps(p + 3), _mm256_loadu_ps(q + 3));
        Float16 y{};
        LaneLines<bandHistoryCapacity>::cubicSteps(y3, y2, y1, y0, t, y);
        a = (__m256)__builtin_shufflevector(y, y, 0, 1, 2, 3, 4, 5, 6, 7);
        b = (__m256)__builtin_shufflevector(y, y, 8, 9, 10, 11, 12, 13, 14, 15);
        return;
    }
    a = readAcrossTime(line, indexLess2, delayA, startA);
    b = readAcrossTime(line, indexLess2, delayB, startB);
}

}   // namespace

VZ_WIDER void DepthStage::readAcrossTimeWider(const ReadsAcrossTime& reads, int padded,
                                              WideReflection* wet) const {
    constexpr bool subtracts[8] = {false, true, false, true, true, false, true, false};
    const __m256 minus = _mm256_set1_ps(-0.0f);
    const __m256i steps8 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int n = 0; n < padded; n += 8) {
        __m256 early[8];
        __m256 cross[8];
        for (int b = 0; b < 3; ++b) {
            const __m256 plus = _mm256_load_ps(&reads.modulation[b][n]);
            const __m256 less = _mm256_xor_ps(plus, minus);
            const int firstLess2 = historyIndex[b] - 2 + n;
            const __m256i indexLess2 = _mm256_add_epi32(_mm256_set1_epi32(firstLess2), steps8);
            const std::int32_t* start = reads.starts[n / 8][b];
            const float* taps = reads.taps[b];
            __m256 tap[8];
#pragma GCC unroll 4
            for (int k = 0; k < 8; k += 2) {
                const float* line = k < 4 ? historyLeft.line[b] : historyRight.line[b];
                readTwoAcrossTime(line, indexLess2,
                                  _mm256_set1_ps(taps[k]) + (subtracts[k] ? less : plus),
                                  _mm256_set1_ps(taps[k + 1]) + (subtracts[k + 1] ? less : plus),
                                  start[k], start[k + 1], tap[k], tap[k + 1]);
            }
            reflectionsOfTaps(tap, b, early, cross);
        }
        intoSamples(early, cross, wet + n);
    }
}

VZ_WIDE void DepthStage::reflectBySampleWide(const BandSample* steps, int frames,
                                             WideReflection* wet) {
    // First where every depth read of the piece reads: the oscillator and the conversions
    // make a long path to each read, which a pass of their own keeps off the reads' and the
    // filters' path. The slots stay in memory, from where the reads take them straight into
    // the address registers.
    struct Places {
        std::int32_t slot[3][8];   // the left history's beside the right one's
        __m256 t[3];
    };
    alignas(32) Places places[bandPieceFrames];
    {
        constexpr int mask = bandHistoryCapacity - 1;
        Float4 s = depthS;
        Float4 c = depthC;
        const Float4 rate = depthK;
        const Float4 modDepth = tapModDepth;
        __m256 taps[3];
        __m256 signs[3];
        __m256i indexLess2[3];
        const PackedIndex w = packedLanes(historyIndex);
        for (int j = 0; j < 3; ++j) {
            taps[j] = wide::joined(leftTaps[j], rightTaps[j]);
            signs[j] = wide::joined(std::bit_cast<Float4>(depthTaps::leftSigns[j]),
                                    std::bit_cast<Float4>(depthTaps::rightSigns[j]));
            indexLess2[j] = wide::joined(w.v[j] - 2, w.v[j] - 2);
        }
        const __m256i indexMask = _mm256_set1_epi32(mask);
        const __m256i indexStep = _mm256_set1_epi32(1);
        for (int n = 0; n < frames; ++n) {
            s = s + rate * c;
            c = c - rate * s;
            // depthDelays' sums, the left taps' beside the right ones'.
            const Float4 m = s * modDepth;
            const __m256 mm = wide::joined(m, m);
            __m256 delay[3];
            delay[0] =
                taps[0] + _mm256_xor_ps(_mm256_permute_ps(mm, _MM_SHUFFLE(0, 2, 1, 0)), signs[0]);
            delay[1] =
                taps[1] + _mm256_xor_ps(_mm256_permute_ps(mm, _MM_SHUFFLE(1, 0, 2, 1)), signs[1]);
            delay[2] =
                taps[2] + _mm256_xor_ps(_mm256_permute_ps(mm, _MM_SHUFFLE(2, 1, 0, 2)), signs[2]);
            for (int j = 0; j < 3; ++j) {
                __m256i first{};
                wide::readPointsClamped<bandHistoryCapacity>(
                    indexLess2[j], wide::clampedDelay<bandHistoryCapacity>(delay[j]), first,
                    places[n].t[j]);
                _mm256_store_si256(reinterpret_cast<__m256i*>(places[n].slot[j]), first);
                indexLess2[j] =
                    _mm256_and_si256(_mm256_add_epi32(indexLess2[j], indexStep), indexMask);
            }
        }
        historyIndex = (historyIndex + frames) & mask;
        depthS = s;
        depthC = c;
    }

    // The taps' weights for the left reads (low halves) and the right ones (high halves):
    // earlyL = 0.44 tap0 - 0.27 tap2 beside earlyR = 0.44 tap4 + 0.27 tap6, crossR =
    // -0.34 tap5 - 0.21 tap7 beside crossL = 0.34 tap1 + 0.21 tap3. A subtraction is the
    // addition of the negated product, bit for bit.
    const __m256 early1 = _mm256_set1_ps(v.earlyFirstTap);
    const __m256 early2 = wide::joined(splat(-v.earlySecondTap), splat(v.earlySecondTap));
    const __m256 cross1 = wide::joined(splat(-v.crossFirstTap), splat(v.crossFirstTap));
    const __m256 cross2 = wide::joined(splat(-v.crossSecondTap), splat(v.crossSecondTap));
    // The history slots in registers for the piece (the line stores would otherwise send
    // them through memory at every sample).
    int slotLeft = historyLeft.slot[0];
    int slotRight = historyRight.slot[0];
    for (int n = 0; n < frames; ++n) {
        Reflection r{};
        intoHistory(steps[n], slotLeft, slotRight, r);
        const Places& p = places[n];
        __m256 packed[3];
        packed[0] = wide::cubicAcross<bandHistoryCapacity, 0>(historyLeft, historyRight, p.slot[0],
                                                              p.slot[0] + 4, p.t[0]);
        packed[1] = wide::cubicAcross<bandHistoryCapacity, 1>(historyLeft, historyRight, p.slot[1],
                                                              p.slot[1] + 4, p.t[1]);
        packed[2] = wide::cubicAcross<bandHistoryCapacity, 2>(historyLeft, historyRight, p.slot[2],
                                                              p.slot[2] + 4, p.t[2]);
        // (tap0 | tap4), (tap2 | tap6), (tap5 | tap1), (tap7 | tap3)
        __m256 a{}, b{}, cc{}, d{};
        wide::unpackThree(packed, a, b, cc, d);
        wet[n].early = early1 * a + early2 * b;
        wet[n].cross = cross1 * cc + cross2 * d;
        wet[n].sample = wide::joined(r.left, r.right);
    }
    for (int j = 0; j < 3; ++j) {
        historyLeft.slot[j] = slotLeft;
        historyRight.slot[j] = slotRight;
    }
}

VZ_WIDE void DepthStage::mixWide(const BandSample* steps, const WideReflection* wet, Float4* outL,
                                 Float4* outR, int frames) {
    const Mask4 every = maskOfBits(allBandBits);
    // The reflections' filters as mixReflections runs them, left beside right: the early
    // ones on (earlyL | earlyR), the cross ones on (crossR | crossL), the air ones on the
    // sample (left | right), in registers for the piece.
    __m256 earlyState = wide::joined(earlyLeft.state, earlyRight.state);
    const __m256 earlyCoefficient = wide::joined(earlyLeft.coefficient, earlyRight.coefficient);
    __m256 crossState = wide::joined(crossToRight.state, crossToLeft.state);
    const __m256 crossCoefficient = wide::joined(crossToRight.coefficient, crossToLeft.coefficient);
    __m256 airState = wide::joined(airLeft.state, airRight.state);
    const __m256 airCoefficient = wide::joined(airLeft.coefficient, airRight.coefficient);
    const Mask4 airyLanes = every & (airDamping > 0.0f);
    const bool airy = anyLane(airyLanes);
    const __m256 airyMask =
        wide::joined(std::bit_cast<Float4>(airyLanes), std::bit_cast<Float4>(airyLanes));
    const __m256 damping = wide::joined(airDamping, airDamping);
    for (int n = 0; n < frames; ++n) {
        const __m256 early = wet[n].early;
        const __m256 cross = wet[n].cross;
        // mixReflections<true>, both sides at once.
        earlyState = depthMix::filtered(earlyState, early, earlyCoefficient);
        crossState = depthMix::filtered(crossState, cross, crossCoefficient);
        const __m256 depth = wide::joined(steps[n].depth, steps[n].depth);
        __m256 sample = wet[n].sample;
        if (airy) {
            const __m256 k = depth * damping;
            const __m256 air = depthMix::filtered(airState, sample, airCoefficient);
            airState = _mm256_blendv_ps(airState, air, airyMask);
            sample = _mm256_blendv_ps(sample, (1.0f - k) * sample + k * air, airyMask);
        }
        // (crossL | crossR)
        const __m256 crossSwapped = _mm256_permute2f128_ps(crossState, crossState, 1);
        const __m256 mixed = depthMix::mixed(sample, depth, earlyState, crossSwapped);
        outL[n] = wide::lowHalf(mixed);
        outR[n] = wide::highHalf(mixed);
    }
    earlyLeft.state = wide::lowHalf(earlyState);
    earlyRight.state = wide::highHalf(earlyState);
    crossToRight.state = wide::lowHalf(crossState);
    crossToLeft.state = wide::highHalf(crossState);
    airLeft.state = wide::lowHalf(airState);
    airRight.state = wide::highHalf(airState);
}
