#include "dsp/band/depth_stage.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "dsp/band/band_constants.h"
#include "dsp/wide/lane_lines_wide.h"

namespace {

constexpr const SharedVoicing& v = bandVoicing;

// OnePole::process on the lanes in `active`.
template <bool everyLane = false>
Float4 onePole(DepthStage::OnePoleLanes& f, Mask4 active, Float4 x) {
    const Float4 state = f.state + (x - f.state) * f.coefficient;
    f.state = where<everyLane>(active, state, f.state);
    return state;
}

// The depth reads, twelve per history line, packed as packThree packs them: packed lane j
// reads tap leftTap[j] (rightTap[j]) of band tapBand[j]. Some taps read at tap delay minus
// the modulation, the others plus; the packed form adds the negated modulation, which is
// the same IEEE operation, so the delays keep their bits.
constexpr int leftTap[12] = {0, 0, 0, 2, 2, 2, 5, 5, 5, 7, 7, 7};
constexpr int rightTap[12] = {4, 4, 4, 6, 6, 6, 1, 1, 1, 3, 3, 3};
constexpr int tapBand[12] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
constexpr std::int32_t minus = std::bit_cast<std::int32_t>(0x80000000u);
// Sign bits for the modulation of each packed read: taps 2 and 7 on the left and 4 and 1 on
// the right subtract it.
constexpr Mask4 leftSigns[3] = {{0, 0, 0, minus}, {minus, minus, 0, 0}, {0, minus, minus, minus}};
constexpr Mask4 rightSigns[3] = {{minus, minus, minus, 0}, {0, 0, minus, minus}, {minus, 0, 0, 0}};

Float4 flipped(Float4 x, Mask4 signs) {
    return std::bit_cast<Float4>(std::bit_cast<Mask4>(x) ^ signs);
}

}   // namespace

void DepthStage::setupLane(int b, const BandDesign& design) {
    airDamping[b] = design.airDamping;
    for (int i = 0; i < 8; ++i) {
        tapDelay[i][b] = design.tapDelay[i];
    }
    for (int j = 0; j < 12; ++j) {
        if (tapBand[j] == b) {
            leftTaps[j / 4][j % 4] = design.tapDelay[leftTap[j]];
            rightTaps[j / 4][j % 4] = design.tapDelay[rightTap[j]];
        }
    }
    tapModDepth[b] = design.tapModDepth;
    // The reads across time need every read to stay well behind where the piece's later
    // samples write; the modulation swings about as far as its depth either way, and is
    // allowed twice that.
    float longest = 0.0f;
    for (int i = 0; i < 8; ++i) {
        for (int lane = 0; lane < 3; ++lane) {
            longest = std::max(longest, tapDelay[i][lane] + 2.0f * tapModDepth[lane]);
        }
    }
    readsFitAcrossTime = longest < static_cast<float>(bandHistoryCapacity - 2 * bandPieceFrames);
    depthK[b] = design.depthLfo.k;
    depthStartS[b] = design.depthLfo.s;
    depthStartC[b] = design.depthLfo.c;
    for (OnePoleLanes* f : {&earlyLeft, &earlyRight}) {
        f->coefficient[b] = design.earlyCoeff;
    }
    for (OnePoleLanes* f : {&crossToLeft, &crossToRight}) {
        f->coefficient[b] = design.crossCoeff;
    }
    for (OnePoleLanes* f : {&airLeft, &airRight}) {
        f->coefficient[b] = design.airCoeff;
    }
}

void DepthStage::clear() {
    historyLeft.clear();
    historyRight.clear();
    historyIndex = Int4{};
    depthS = depthStartS;
    depthC = depthStartC;
    for (OnePoleLanes* f :
         {&earlyLeft, &earlyRight, &crossToLeft, &crossToRight, &airLeft, &airRight}) {
        f->state = Float4{};
    }
}

void DepthStage::step(int activeBits, const BandSample& s, Float4& outL, Float4& outR) {
    deepenSample(activeBits, s, outL, outR);
}

void DepthStage::run(const BandPlan& plan, const BandSample* steps, Float4* outL, Float4* outR,
                     int frames, bool useWide) {
    if (plan.everyDeep) {
        deepenPiece(steps, outL, outR, frames, useWide);
    } else if (plan.noneDeep && plan.activeBits == allBandBits) {
        // back for each sample where no lane runs deep: the history takes the sample, which
        // passes as it is.
        const Mask4 active = maskOfBits(allBandBits);
        for (int n = 0; n < frames; ++n) {
            Reflection r{};
            toHistory(allBandBits, steps[n], plan.historyInStep, r);
            historyIndex =
                select(active, (historyIndex + 1) & (bandHistoryCapacity - 1), historyIndex);
            outL[n] = select(active, r.left, Float4{});
            outR[n] = select(active, r.right, Float4{});
        }
    } else {
        for (int n = 0; n < frames; ++n) {
            deepenSample(plan.activeBits, steps[n], outL[n], outR[n], plan.historyInStep);
        }
    }
}

inline __attribute__((always_inline)) void DepthStage::deepenSample(int activeBits,
                                                                    const BandSample& step,
                                                                    Float4& outL, Float4& outR,
                                                                    bool inStep) {
    if (activeBits == 0) {
        outL = outR = Float4{};
        return;
    }
    const Mask4 deep = maskOfBits(activeBits) & (step.depth > v.activeAbove);
    if (laneBits(deep) == allBandBits) {
        deepenSampleLanes<true>(activeBits, deep, step, outL, outR, inStep);
    } else {
        deepenSampleLanes<false>(activeBits, deep, step, outL, outR, inStep);
    }
}

template <bool everyLane>
inline __attribute__((always_inline)) void DepthStage::deepenSampleLanes(int activeBits, Mask4 deep,
                                                                         const BandSample& step,
                                                                         Float4& outL, Float4& outR,
                                                                         bool inStep) {
    Reflection r{};   // its reflections are set and read only where a lane runs deep
    reflect<everyLane>(activeBits, deep, step, inStep, r);
    mixReflections<everyLane>(activeBits, deep, step.depth, r, outL, outR);
}

void DepthStage::deepenPiece(const BandSample* steps, Float4* outL, Float4* outR, int frames,
                             bool useWide) {
    if (useWide) {
        deepenPieceWide(steps, outL, outR, frames);
        return;
    }
    const Mask4 every = maskOfBits(allBandBits);
    Reflection r[bandPieceFrames];
    for (int n = 0; n < frames; ++n) {
        reflect<true>(allBandBits, every, steps[n], true, r[n]);
    }
    for (int n = 0; n < frames; ++n) {
        mixReflections<true>(allBandBits, every, steps[n].depth, r[n], outL[n], outR[n]);
    }
}

template <bool everyLane>
inline __attribute__((always_inline)) void DepthStage::reflect(int activeBits, Mask4 deep,
                                                               const BandSample& step, bool inStep,
                                                               Reflection& r) {
    toHistory(activeBits, step, inStep, r);
    // 10. Depth: the reflections.
    if (everyLane || anyLane(deep)) {
        PackedThree leftDelay{};
        PackedThree rightDelay{};
        depthDelays<everyLane>(deep, leftDelay, rightDelay);
        const PackedIndex w = packedLanes(historyIndex);
        // Taps 0, 2, 5, 7 on the left and 4, 6, 1, 3 on the right.
        Float4 tap[8];
        unpackThree(historyLeft.readCubic(w, leftDelay), tap[0], tap[2], tap[5], tap[7]);
        unpackThree(historyRight.readCubic(w, rightDelay), tap[4], tap[6], tap[1], tap[3]);
        r.earlyL = v.earlyFirstTap * tap[0] - v.earlySecondTap * tap[2];
        r.earlyR = v.earlyFirstTap * tap[4] + v.earlySecondTap * tap[6];
        r.crossR = -v.crossFirstTap * tap[5] - v.crossSecondTap * tap[7];
        r.crossL = v.crossFirstTap * tap[1] + v.crossSecondTap * tap[3];
    }
    const Mask4 active = maskOfBits(activeBits);
    historyIndex =
        where<everyLane>(active, (historyIndex + 1) & (bandHistoryCapacity - 1), historyIndex);
}

inline __attribute__((always_inline)) void DepthStage::sides(const BandSample& step,
                                                             Reflection& r) {
    // 8, 9. Width, left/right.
    const Float4 side = step.side * step.width;
    r.left = (step.mid + side) * invSqrt2;
    r.right = (step.mid - side) * invSqrt2;
}

inline __attribute__((always_inline)) void DepthStage::toHistory(int activeBits,
                                                                 const BandSample& step,
                                                                 bool inStep, Reflection& r) {
    sides(step, r);
    // The depth reads start behind this sample.
    if (inStep && activeBits == allBandBits) {
        historyLeft.pushAll(r.left);
        historyRight.pushAll(r.right);
    } else {
        historyLeft.push(activeBits, r.left);
        historyRight.push(activeBits, r.right);
    }
}

template <bool everyLane>
inline __attribute__((always_inline)) void DepthStage::depthDelays(Mask4 deep, PackedThree& left,
                                                                   PackedThree& right) {
    const Float4 s = depthS + depthK * depthC;
    const Float4 c = depthC - depthK * s;
    depthS = where<everyLane>(deep, s, depthS);
    depthC = where<everyLane>(deep, c, depthC);
    const Float4 m = s * tapModDepth;
    const PackedThree mod = packedLanes(m);
    for (int j = 0; j < 3; ++j) {
        left.v[j] = leftTaps[j] + flipped(mod.v[j], leftSigns[j]);
        right.v[j] = rightTaps[j] + flipped(mod.v[j], rightSigns[j]);
    }
}

inline __attribute__((always_inline)) void DepthStage::intoHistory(const BandSample& step,
                                                                   int& slotLeft, int& slotRight,
                                                                   Reflection& r) {
    sides(step, r);
    historyLeft.writeAll(slotLeft, r.left);
    historyRight.writeAll(slotRight, r.right);
    slotLeft = (slotLeft + 1) & (bandHistoryCapacity - 1);
    slotRight = (slotRight + 1) & (bandHistoryCapacity - 1);
}

// A sample's reflections before their filters, left beside right: (earlyL | earlyR) and
// (crossR | crossL) as deepenPieceWide's filters take them, and the sample (left | right).
struct DepthStage::WideReflection {
    __m256 early, cross, sample;
};

VZ_WIDE void DepthStage::deepenPieceWide(const BandSample* steps, Float4* outL, Float4* outR,
                                         int frames) {
    alignas(32) WideReflection wet[bandPieceFrames];
    if (readsFitAcrossTime) {
        reflectAcrossTimeWide(steps, frames, wet);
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

}   // namespace

VZ_WIDE void DepthStage::reflectAcrossTimeWide(const BandSample* steps, int frames,
                                               WideReflection* wet) {
    constexpr int mask = bandHistoryCapacity - 1;
    // The whole piece into the history lines first: no read reaches back to where a later
    // sample of the piece writes (readsFitAcrossTime). The oscillator's modulation of each
    // band, sample by sample, for the reads.
    alignas(32) float modulation[3][bandPieceFrames];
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
    alignas(32) float taps[3][8];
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
    alignas(32) std::int32_t starts[bandPieceFrames / 8][3][8];
    for (int n = 0; n < padded; n += 8) {
        for (int b = 0; b < 3; ++b) {
            _mm256_store_si256(
                reinterpret_cast<__m256i*>(starts[n / 8][b]),
                startsAlong(_mm256_load_ps(taps[b]), signs, _mm256_load_ps(&modulation[b][n]),
                            historyIndex[b] - 2 + n));
        }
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
            early[b] = _mm256_set1_ps(earlyFirst) * tap[0] + _mm256_set1_ps(-earlySecond) * tap[1];
            early[4 + b] =
                _mm256_set1_ps(earlyFirst) * tap[4] + _mm256_set1_ps(earlySecond) * tap[5];
            cross[b] = _mm256_set1_ps(-crossFirst) * tap[2] + _mm256_set1_ps(-crossSecond) * tap[3];
            cross[4 + b] =
                _mm256_set1_ps(crossFirst) * tap[6] + _mm256_set1_ps(crossSecond) * tap[7];
        }
        early[3] = early[2];
        early[7] = early[6];
        cross[3] = cross[2];
        cross[7] = cross[6];
        transposeEight(early);
        transposeEight(cross);
        for (int k = 0; k < 8; ++k) {
            wet[n + k].early = early[k];
            wet[n + k].cross = cross[k];
        }
    }
    historyIndex = (historyIndex + frames) & mask;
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
            signs[j] = wide::joined(std::bit_cast<Float4>(leftSigns[j]),
                                    std::bit_cast<Float4>(rightSigns[j]));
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
    const __m256 one = _mm256_set1_ps(1.0f);
    for (int n = 0; n < frames; ++n) {
        const __m256 early = wet[n].early;
        const __m256 cross = wet[n].cross;
        // mixReflections<true>, both sides at once.
        earlyState = earlyState + (early - earlyState) * earlyCoefficient;
        crossState = crossState + (cross - crossState) * crossCoefficient;
        const __m256 depth = wide::joined(steps[n].depth, steps[n].depth);
        __m256 sample = wet[n].sample;
        if (airy) {
            const __m256 k = depth * damping;
            const __m256 air = airState + (sample - airState) * airCoefficient;
            airState = _mm256_blendv_ps(airState, air, airyMask);
            sample = _mm256_blendv_ps(sample, (one - k) * sample + k * air, airyMask);
        }
        // (crossL | crossR)
        const __m256 crossSwapped = _mm256_permute2f128_ps(crossState, crossState, 1);
        const __m256 mixed = (one - v.depthDryLoss * depth) * sample +
                             v.depthWetGain * depth * (earlyState + crossSwapped);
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

template <bool everyLane>
inline __attribute__((always_inline)) void DepthStage::mixReflections(int activeBits, Mask4 deep,
                                                                      Float4 depth, Reflection& r,
                                                                      Float4& outL, Float4& outR) {
    const Mask4 active = maskOfBits(activeBits);
    Float4 left = r.left;
    Float4 right = r.right;
    const Float4 d = depth;
    if (everyLane || anyLane(deep)) {
        const Float4 crossL = onePole<everyLane>(crossToLeft, deep, r.crossL);
        const Float4 earlyL = onePole<everyLane>(earlyLeft, deep, r.earlyL);
        const Float4 crossR = onePole<everyLane>(crossToRight, deep, r.crossR);
        const Float4 earlyR = onePole<everyLane>(earlyRight, deep, r.earlyR);

        const Mask4 airy = deep & (airDamping > 0.0f);
        if (anyLane(airy)) {
            const Float4 k = d * airDamping;
            left = select(airy, (1.0f - k) * left + k * onePole(airLeft, airy, left), left);
            right = select(airy, (1.0f - k) * right + k * onePole(airRight, airy, right), right);
        }
        left = where<everyLane>(
            deep, (1.0f - v.depthDryLoss * d) * left + v.depthWetGain * d * (earlyL + crossL),
            left);
        right = where<everyLane>(
            deep, (1.0f - v.depthDryLoss * d) * right + v.depthWetGain * d * (earlyR + crossR),
            right);
    }

    // 11. (Lane 3 of the outputs is not read.)
    outL = where<everyLane>(active, left, Float4{});
    outR = where<everyLane>(active, right, Float4{});
}
