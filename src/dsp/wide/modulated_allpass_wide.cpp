#include "dsp/wide/modulated_allpass_wide.h"

#include <immintrin.h>
#include <algorithm>
#include <bit>
#include <cstdint>

#include "dsp/wide/lane_lines_wide.h"

namespace {

using ReadPoint = ModulatedAllpassLanes::Lines::ReadPoint;

using Lines = ModulatedAllpassLanes::Lines;

// Whether the lanes of runBits (not 0) write at one slot, as they do unless a band was muted
// or stood still since the lines were last cleared.
bool inStepAcross(const Lines& lines, int runBits) {
    const int first = lines.slot[std::countr_zero(static_cast<unsigned>(runBits))];
    for (int k = 0; k < Lines::lanes; ++k) {
        if ((runBits >> k & 1) != 0 && lines.slot[k] != first) {
            return false;
        }
    }
    return true;
}

// f.template operator()<bits>() with runBits (1 to 7) as the constant bits.
template <typename F>
VZ_WIDE_INLINE inline void withRunBits(int runBits, const F& f) {
    switch (runBits) {
        case 1: f.template operator()<1>(); break;
        case 2: f.template operator()<2>(); break;
        case 3: f.template operator()<3>(); break;
        case 4: f.template operator()<4>(); break;
        case 5: f.template operator()<5>(); break;
        case 6: f.template operator()<6>(); break;
        default: f.template operator()<7>(); break;
    }
}

// LaneLines::push for lanes that write in step: the lanes of runBits write x at index, the
// copied head with them.
template <int runBits>
VZ_WIDE_INLINE inline void writeInStep(Lines& lines, int index, Float4 x) {
#pragma GCC unroll 3
    for (int k = 0; k < Lines::lanes; ++k) {
        if ((runBits >> k & 1) != 0) {
            lines.line[k][index] = x[k];
        }
    }
    if (index < 3) {
#pragma GCC unroll 3
        for (int k = 0; k < Lines::lanes; ++k) {
            if ((runBits >> k & 1) != 0) {
                lines.line[k][ModulatedAllpass::capacity + index] = x[k];
            }
        }
    }
}

// One sample's writes in two sections whose lanes of inStepBits write in step, a below and
// b above; both slots move on.
template <int inStepBits>
VZ_WIDE_INLINE inline void writePairInStep(Lines& a, Lines& b, int& slotA, int& slotB, __m256 v) {
    constexpr int mask = ModulatedAllpass::capacity - 1;
    writeInStep<inStepBits>(a, slotA, wide::lowHalf(v));
    writeInStep<inStepBits>(b, slotB, wide::highHalf(v));
    slotA = (slotA + 1) & mask;
    slotB = (slotB + 1) & mask;
}

// The slot that lanes in step kept in a register, back to each of the lanes of inStepBits.
template <int inStepBits>
VZ_WIDE_INLINE inline void keepSlots(Lines& lines, int slot) {
    for (int k = 0; k < Lines::lanes; ++k) {
        if ((inStepBits >> k & 1) != 0) {
            lines.slot[k] = slot;
        }
    }
}

// LaneLines::readCubicAt on lines a below at slots fa and on lines b above at slots fb,
// with the fractions t.
VZ_WIDE_INLINE inline __m256 readCubicOfBoth(const Lines& a, const Lines& b, const std::int32_t* fa,
                                             const std::int32_t* fb, __m256 t) {
    // Row k: y3 y2 y1 y0 of lane k, a below, b above.
    __m256 rows[Lines::lanes];
    for (int k = 0; k < Lines::lanes; ++k) {
        rows[k] = wide::joined(_mm_loadu_ps(&a.line[k][static_cast<std::uint32_t>(fa[k])]),
                               _mm_loadu_ps(&b.line[k][static_cast<std::uint32_t>(fb[k])]));
    }
    // LaneLines::cubicOfRows in each half.
    const __m256 low = _mm256_unpacklo_ps(rows[0], rows[1]);
    const __m256 high = _mm256_unpackhi_ps(rows[0], rows[1]);
    const __m256 y3 = _mm256_shuffle_ps(low, rows[2], _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 y2 = _mm256_shuffle_ps(low, rows[2], _MM_SHUFFLE(1, 1, 3, 2));
    const __m256 y1 = _mm256_shuffle_ps(high, rows[2], _MM_SHUFFLE(2, 2, 1, 0));
    const __m256 y0 = _mm256_shuffle_ps(high, rows[2], _MM_SHUFFLE(3, 3, 3, 2));
    __m256 d{};
    Lines::cubicSteps(y3, y2, y1, y0, t, d);
    return d;
}

// LaneLines::readCubicAt of place pa on lines a below and of pb on lines b above.
VZ_WIDE_INLINE inline __m256 readCubicAtBoth(const Lines& a, const Lines& b, const ReadPoint& pa,
                                             const ReadPoint& pb) {
    return readCubicOfBoth(a, b, reinterpret_cast<const std::int32_t*>(&pa.first),
                           reinterpret_cast<const std::int32_t*>(&pb.first),
                           wide::joined(pa.t, pb.t));
}

// readCubicAtBoth of a placed pair.
VZ_WIDE_INLINE inline __m256 readCubicOfPair(const Lines& a, const Lines& b,
                                             const PairReadPoints& p) {
    return readCubicOfBoth(a, b, reinterpret_cast<const std::int32_t*>(&p.first[0]),
                           reinterpret_cast<const std::int32_t*>(&p.first[1]),
                           _mm256_load_ps(reinterpret_cast<const float*>(p.t)));
}

// _MM_TRANSPOSE4_PS in each half: out[j] element k is in[k] element j.
VZ_WIDE_INLINE inline void transposeFour(const __m256 (&in)[4], __m256 (&out)[4]) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = in[3];
    wide::transposeHalves(out[0], out[1], out[2], out[3]);
}

// Four samples v[0] to v[3] of lanes 0, 1, 2 (a below, b above) as one vector per lane,
// the samples in order in each half.
VZ_WIDE_INLINE inline void lanesOfFour(const __m256 (&v)[4], __m256 (&lane)[Lines::lanes]) {
    __m256 out[4];
    transposeFour(v, out);
    lane[0] = out[0];
    lane[1] = out[1];
    lane[2] = out[2];
}

// lanesOfFour undone: the four samples, lane 3 repeating lane 2.
VZ_WIDE_INLINE inline void samplesOfLanes(const __m256 (&lane)[Lines::lanes], __m256 (&v)[4]) {
    transposeFour({lane[0], lane[1], lane[2], lane[2]}, v);
}

// The writes of four samples of each lane of inStepBits, lane[k] (a below, b above, the
// samples in order), at slots sa to sa + 3 of lines a and sb to sb + 3 of lines b, none of
// them in the copied head nor past the end: each lane's four floats in one store.
template <int inStepBits>
VZ_WIDE_INLINE inline void writeLanes(Lines& a, Lines& b, int sa, int sb,
                                      const __m256 (&lane)[Lines::lanes]) {
#pragma GCC unroll 3
    for (int k = 0; k < Lines::lanes; ++k) {
        if ((inStepBits >> k & 1) != 0) {
            _mm_storeu_ps(&a.line[k][sa], _mm256_castps256_ps128(lane[k]));
            _mm_storeu_ps(&b.line[k][sb], _mm256_extractf128_ps(lane[k], 1));
        }
    }
}

// The writes of four samples, v[0] to v[3] (a below, b above), as writeLanes.
template <int inStepBits>
VZ_WIDE_INLINE inline void writeFour(Lines& a, Lines& b, int sa, int sb, const __m256 (&v)[4]) {
    __m256 lane[Lines::lanes];
    lanesOfFour(v, lane);
    writeLanes<inStepBits>(a, b, sa, sb, lane);
}

// One sample of ModulatedAllpassLanes::run for a pair: the read, the input to write (v)
// and the output in place of the input.
VZ_WIDE_INLINE inline __m256 readPairSample(const ModulatedAllpassLanes& a,
                                            const ModulatedAllpassLanes& b,
                                            const PairReadPoints& place, __m256 g, float* x) {
    const __m256 d = readCubicOfPair(a.lines, b.lines, place);
    const __m256 v = _mm256_load_ps(x) + g * d;
    _mm256_store_ps(x, d - g * v);
    return v;
}

// Whether `writes` writes from slot on miss the copied head and the end of the line.
template <int writes = 4>
constexpr bool clearOfHead(int slot) {
    return static_cast<unsigned>(slot - 3) <=
           static_cast<unsigned>(ModulatedAllpass::capacity - 3 - writes);
}

// ModulatedAllpassLanes::run for two sections. inStepBits: the lanes that run (runBits),
// known to write in step in both sections, so one slot per section serves them; 0 when they
// may not, and each lane pushes at its own slot.
template <int inStepBits>
VZ_WIDE_INLINE inline void runBoth(ModulatedAllpassLanes& a, ModulatedAllpassLanes& b,
                                   const PairReadPoints* places, float* x, int frames, int runBits,
                                   bool far) {
    constexpr bool inStep = inStepBits != 0;
    constexpr int mask = ModulatedAllpass::capacity - 1;
    const __m256 g = wide::joined(a.gain, b.gain);
    constexpr int firstLane = inStep ? std::countr_zero(static_cast<unsigned>(inStepBits)) : 0;
    int slotA = a.lines.slot[firstLane];
    int slotB = b.lines.slot[firstLane];
    const PairReadPoints* place = places;
    const PairReadPoints* const end = places + frames;
    if constexpr (inStep) {
        // No read of four samples waits on their writes: those go out together.
        if (far) {
            for (; end - place >= 4; place += 4, x += 32) {
                if (!clearOfHead(slotA) || !clearOfHead(slotB)) {
                    for (int j = 0; j < 4; ++j) {
                        const __m256 v = readPairSample(a, b, place[j], g, x + 8 * j);
                        writePairInStep<inStepBits>(a.lines, b.lines, slotA, slotB, v);
                    }
                    continue;
                }
                __m256 v[4];
#pragma GCC unroll 4
                for (int j = 0; j < 4; ++j) {
                    v[j] = readPairSample(a, b, place[j], g, x + 8 * j);
                }
                writeFour<inStepBits>(a.lines, b.lines, slotA, slotB, v);
                slotA = (slotA + 4) & mask;
                slotB = (slotB + 4) & mask;
            }
        }
    }
    for (; place != end; ++place, x += 8) {
        const __m256 v = readPairSample(a, b, *place, g, x);
        if constexpr (inStep) {
            writePairInStep<inStepBits>(a.lines, b.lines, slotA, slotB, v);
        } else {
            a.lines.push(runBits, wide::lowHalf(v));
            b.lines.push(runBits, wide::highHalf(v));
        }
    }
    if constexpr (inStep) {
        keepSlots<inStepBits>(a.lines, slotA);
        keepSlots<inStepBits>(b.lines, slotB);
    }
}

}   // namespace

VZ_WIDE void readRunsWide(ModulatedAllpassLanes& a, ModulatedAllpassLanes& b,
                          const PairReadPoints* places, float* x, int frames, int runBits,
                          bool far) {
    if (runBits <= 0 || runBits > allBandBits || !inStepAcross(a.lines, runBits) ||
        !inStepAcross(b.lines, runBits)) {
        runBoth<0>(a, b, places, x, frames, runBits, far);
        return;
    }
    withRunBits(runBits, [&]<int bits>() VZ_WIDE_INLINE {
        runBoth<bits>(a, b, places, x, frames, runBits, far);
    });
}

namespace {

// findReadPointsWide; everyLane when runBits is 7 (lane 3 then idles along), else the lanes that
// do not run take back their state at the end. The pairs' oscillators are chains of their
// own, which overlap. Returns bit p set where pair p's clamped delays all stood at 5 or
// more in the running lanes; fartherBits likewise for 9 or more.
template <bool everyLane, int pairs>
VZ_WIDE_INLINE inline int readPointsOfBoth(
    ModulatedAllpassLanes* const* sections,
    PairReadPoints (*places)[ModulatedAllpassLanes::maxRunFrames], int frames, int runBits,
    int& fartherBits) {
    const __m256i runningInts = wide::joined(maskOfBits(runBits), maskOfBits(runBits));
    const __m256 running = _mm256_castsi256_ps(runningInts);
    constexpr int mask = ModulatedAllpass::capacity - 1;
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i two = _mm256_set1_epi32(2);
    const __m256i wrap = _mm256_set1_epi32(mask);
    const __m256 highest = _mm256_set1_ps(static_cast<float>(mask - 3));
    __m256 k[pairs], depth[pairs], base[pairs], sine[pairs], cosine[pairs], nearest[pairs];
    // The write index less 2, moved on without the wrap, which only the slots need.
    __m256i indexLess2[pairs];
    for (int p = 0; p < pairs; ++p) {
        const ModulatedAllpassLanes& a = *sections[2 * p];
        const ModulatedAllpassLanes& b = *sections[2 * p + 1];
        k[p] = wide::joined(a.k, b.k);
        depth[p] = wide::joined(a.modDepth, b.modDepth);
        base[p] = wide::joined(a.baseDelay, b.baseDelay);
        sine[p] = wide::joined(a.s, b.s);
        cosine[p] = wide::joined(a.c, b.c);
        indexLess2[p] = _mm256_sub_epi32(wide::joined(a.writeIndex, b.writeIndex), two);
        nearest[p] = highest;
    }
    for (int n = 0; n < frames; ++n) {
#pragma GCC unroll 4
        for (int p = 0; p < pairs; ++p) {
            // As findReadPointsOf, then LaneLines::position, lane by lane: the clamp (a NaN gives
            // 2), the slot of y3 and the fraction.
            const __m256 sNew = sine[p] + k[p] * cosine[p];
            const __m256 cNew = cosine[p] - k[p] * sNew;
            const __m256 delay = sNew * depth[p] + base[p];
            const __m256 d = wide::clampedDelay<ModulatedAllpass::capacity>(delay);
            nearest[p] = _mm256_min_ps(nearest[p], d);
            __m256i first{};
            __m256 t{};
            wide::readPointsClamped<ModulatedAllpass::capacity>(indexLess2[p], d, first, t);
            PairReadPoints& place = places[p][n];
            _mm256_store_si256(reinterpret_cast<__m256i*>(place.first), first);
            _mm256_store_ps(reinterpret_cast<float*>(place.t), t);
            // The lanes that do not run move on too, their places unread; they take back
            // their state after the run.
            indexLess2[p] = _mm256_add_epi32(indexLess2[p], one);
            sine[p] = sNew;
            cosine[p] = cNew;
        }
    }
    int farBits = 0;
    fartherBits = 0;
    const int runningBits = _mm256_movemask_ps(running);
    for (int p = 0; p < pairs; ++p) {
        ModulatedAllpassLanes& a = *sections[2 * p];
        ModulatedAllpassLanes& b = *sections[2 * p + 1];
        __m256i index = _mm256_and_si256(_mm256_add_epi32(indexLess2[p], two), wrap);
        if constexpr (!everyLane) {
            sine[p] = _mm256_blendv_ps(wide::joined(a.s, b.s), sine[p], running);
            cosine[p] = _mm256_blendv_ps(wide::joined(a.c, b.c), cosine[p], running);
            index =
                _mm256_blendv_epi8(wide::joined(a.writeIndex, b.writeIndex), index, runningInts);
        }
        a.s = wide::lowHalf(sine[p]);
        b.s = wide::highHalf(sine[p]);
        a.c = wide::lowHalf(cosine[p]);
        b.c = wide::highHalf(cosine[p]);
        a.writeIndex = std::bit_cast<Int4>(_mm256_castsi256_si128(index));
        b.writeIndex = std::bit_cast<Int4>(_mm256_extracti128_si256(index, 1));
        const __m256 far = _mm256_cmp_ps(nearest[p], _mm256_set1_ps(5.0f), _CMP_GE_OQ);
        if ((_mm256_movemask_ps(far) & runningBits) == runningBits) {
            farBits |= 1 << p;
        }
        const __m256 farther = _mm256_cmp_ps(nearest[p], _mm256_set1_ps(9.0f), _CMP_GE_OQ);
        if ((_mm256_movemask_ps(farther) & runningBits) == runningBits) {
            fartherBits |= 1 << p;
        }
    }
    return farBits;
}

}   // namespace

VZ_WIDE int findReadPointsWide(ModulatedAllpassLanes* const (&sections)[placedSections],
                               PairReadPoints (*places)[ModulatedAllpassLanes::maxRunFrames],
                               int frames, int runBits) {
    // Two pairs at a time: more would not stay in registers.
    int farBits = 0;
    for (int first = 0; first < placedPairs; first += 2) {
        int fartherBits = 0;
        const int bits = runBits == allBandBits
                             ? readPointsOfBoth<true, 2>(sections + 2 * first, places + first,
                                                         frames, runBits, fartherBits)
                             : readPointsOfBoth<false, 2>(sections + 2 * first, places + first,
                                                          frames, runBits, fartherBits);
        farBits |= bits << first;
    }
    return farBits;
}

VZ_WIDER int findReadPointsWider(ModulatedAllpassLanes* const (&sections)[placedSections],
                                 PairReadPoints (*places)[ModulatedAllpassLanes::maxRunFrames],
                                 int frames, int runBits) {
    int fartherBits = 0;
    const int farBits =
        runBits == allBandBits
            ? readPointsOfBoth<true, placedPairs>(sections, places, frames, runBits, fartherBits)
            : readPointsOfBoth<false, placedPairs>(sections, places, frames, runBits, fartherBits);
    return farBits | fartherBits << placedPairs;
}

namespace {

// Four samples of one lane of a pair read at their places, the samples in order in each
// half: LaneLines::readCubicAt lane by lane, with the fractions t. consecutive: each
// sample's y3 lies one slot on from the one before in both sections (the delay kept its
// whole samples), so that each point of the four samples is one load of four floats.
VZ_WIDE_INLINE inline __m256 readLaneOfFour(const float* lineA, const float* lineB,
                                            const PairReadPoints* place, int k, bool consecutive,
                                            __m256 t) {
    __m256 y3, y2, y1, y0;
    if (consecutive) {
        const float* a = &lineA[static_cast<std::uint32_t>(place[0].first[0][k])];
        const float* b = &lineB[static_cast<std::uint32_t>(place[0].first[1][k])];
        y3 = wide::joined(_mm_loadu_ps(a), _mm_loadu_ps(b));
        y2 = wide::joined(_mm_loadu_ps(a + 1), _mm_loadu_ps(b + 1));
        y1 = wide::joined(_mm_loadu_ps(a + 2), _mm_loadu_ps(b + 2));
        y0 = wide::joined(_mm_loadu_ps(a + 3), _mm_loadu_ps(b + 3));
    } else {
        __m256 rows[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            const std::int32_t* fa = reinterpret_cast<const std::int32_t*>(&place[j].first[0]);
            const std::int32_t* fb = reinterpret_cast<const std::int32_t*>(&place[j].first[1]);
            rows[j] = wide::joined(_mm_loadu_ps(&lineA[static_cast<std::uint32_t>(fa[k])]),
                                   _mm_loadu_ps(&lineB[static_cast<std::uint32_t>(fb[k])]));
        }
        // Row j: y3 y2 y1 y0 of sample j, transposed in each half.
        wide::transposeHalves(rows[0], rows[1], rows[2], rows[3]);
        y3 = rows[0];
        y2 = rows[1];
        y1 = rows[2];
        y0 = rows[3];
    }
    __m256 d{};
    Lines::cubicSteps(y3, y2, y1, y0, t, d);
    return d;
}

// The lanes (bit k and bit 4 + k for lane k of a and of b) where `samples` samples' places
// have each y3 one slot on from the one before, with no wrap between.
template <int samples = 4>
VZ_WIDE_INLINE inline int consecutiveLanes(const PairReadPoints* place) {
    const __m256i first = _mm256_load_si256(reinterpret_cast<const __m256i*>(place[0].first));
    __m256i same = _mm256_set1_epi32(-1);
#pragma GCC unroll 7
    for (int j = 1; j < samples; ++j) {
        const __m256i later = _mm256_load_si256(reinterpret_cast<const __m256i*>(place[j].first));
        same = _mm256_and_si256(
            same, _mm256_cmpeq_epi32(later, _mm256_add_epi32(first, _mm256_set1_epi32(j))));
    }
    return _mm256_movemask_ps(_mm256_castsi256_ps(same));
}

// Lane k of four samples of a pair, where inStepBits has it: the reads, the input to write
// (v[k]) and the output in place of the input.
// allConsecutive: every lane's places are consecutive, else `consecutive` tells which.
template <int inStepBits, int k, bool allConsecutive>
VZ_WIDE_INLINE inline void runLaneOfFour(const Lines& a, const Lines& b,
                                         const PairReadPoints* place, int consecutive,
                                         const __m256 (&t)[Lines::lanes],
                                         const __m256 (&gain)[Lines::lanes],
                                         __m256 (&x)[Lines::lanes], __m256 (&v)[Lines::lanes]) {
    if constexpr ((inStepBits >> k & 1) != 0) {
        const __m256 d = readLaneOfFour(a.line[k], b.line[k], place, k,
                                        allConsecutive || (consecutive >> k & 0x11) == 0x11, t[k]);
        v[k] = x[k] + gain[k] * d;
        x[k] = d - gain[k] * v[k];
    }
}

// runLaneOfFour for each lane.
template <int inStepBits, bool allConsecutive>
VZ_WIDE_INLINE inline void runLanesOfFour(const Lines& a, const Lines& b,
                                          const PairReadPoints* place, int consecutive,
                                          const __m256 (&t)[Lines::lanes],
                                          const __m256 (&gain)[Lines::lanes],
                                          __m256 (&x)[Lines::lanes], __m256 (&v)[Lines::lanes]) {
    runLaneOfFour<inStepBits, 0, allConsecutive>(a, b, place, consecutive, t, gain, x, v);
    runLaneOfFour<inStepBits, 1, allConsecutive>(a, b, place, consecutive, t, gain, x, v);
    runLaneOfFour<inStepBits, 2, allConsecutive>(a, b, place, consecutive, t, gain, x, v);
}

// The chains' sections of a pair in step: their gains lane by lane (a's four times, then
// b's), and the slot each writes next.
struct PairInStep {
    __m256 gain[Lines::lanes];
    int slotA;
    int slotB;
};

template <int inStepBits>
VZ_WIDE_INLINE inline PairInStep pairInStep(const ModulatedAllpassLanes& a,
                                            const ModulatedAllpassLanes& b) {
    constexpr int firstLane = std::countr_zero(static_cast<unsigned>(inStepBits));
    PairInStep pair;
    const __m256 g = wide::joined(a.gain, b.gain);
    for (int k = 0; k < Lines::lanes; ++k) {
        pair.gain[k] =
            _mm256_permutevar8x32_ps(g, _mm256_setr_epi32(k, k, k, k, 4 + k, 4 + k, 4 + k, 4 + k));
    }
    pair.slotA = a.lines.slot[firstLane];
    pair.slotB = b.lines.slot[firstLane];
    return pair;
}

// Four samples of a pair from place on, lane by lane (lanes[k]: lane k of the four samples of
// both sections, in place), the lanes of inStepBits in step and every read far enough back
// (readRunsWide's `far`); both slots move on.
template <int inStepBits>
VZ_WIDE_INLINE inline void runFourByLanes(ModulatedAllpassLanes& a, ModulatedAllpassLanes& b,
                                          const PairReadPoints* place, PairInStep& pair,
                                          __m256 (&lanes)[Lines::lanes]) {
    constexpr int mask = ModulatedAllpass::capacity - 1;
    __m256 t[Lines::lanes];
    const __m256 placedT[4] = {_mm256_load_ps(reinterpret_cast<const float*>(place[0].t)),
                               _mm256_load_ps(reinterpret_cast<const float*>(place[1].t)),
                               _mm256_load_ps(reinterpret_cast<const float*>(place[2].t)),
                               _mm256_load_ps(reinterpret_cast<const float*>(place[3].t))};
    lanesOfFour(placedT, t);
    __m256 v[Lines::lanes];
    // As a rule the delays keep their whole samples over the four.
    constexpr int everyConsecutive = inStepBits | inStepBits << 4;
    const int consecutive = consecutiveLanes(place);
    if ((consecutive & everyConsecutive) == everyConsecutive) [[likely]] {
        runLanesOfFour<inStepBits, true>(a.lines, b.lines, place, consecutive, t, pair.gain, lanes,
                                         v);
    } else {
        runLanesOfFour<inStepBits, false>(a.lines, b.lines, place, consecutive, t, pair.gain, lanes,
                                          v);
    }
    if (clearOfHead(pair.slotA) && clearOfHead(pair.slotB)) {
        writeLanes<inStepBits>(a.lines, b.lines, pair.slotA, pair.slotB, v);
    } else {
        alignas(32) float written[Lines::lanes][8];
        for (int k = 0; k < Lines::lanes; ++k) {
            if ((inStepBits >> k & 1) != 0) {
                _mm256_store_ps(written[k], v[k]);
                for (int j = 0; j < 4; ++j) {
                    a.lines.write(k, (pair.slotA + j) & mask, written[k][j]);
                    b.lines.write(k, (pair.slotB + j) & mask, written[k][4 + j]);
                }
            }
        }
    }
    pair.slotA = (pair.slotA + 4) & mask;
    pair.slotB = (pair.slotB + 4) & mask;
}

// The samples of a pair from sample `from` to `frames` one at a time, on x (eight floats a
// sample); then the slots back to the lines.
template <int inStepBits>
VZ_WIDE_INLINE inline void finishPair(ModulatedAllpassLanes& a, ModulatedAllpassLanes& b,
                                      const PairReadPoints* places, float* x, int from, int frames,
                                      PairInStep& pair) {
    const __m256 g = wide::joined(a.gain, b.gain);
    for (int n = from; n < frames; ++n) {
        const __m256 v = readPairSample(a, b, places[n], g, x + 8 * n);
        writePairInStep<inStepBits>(a.lines, b.lines, pair.slotA, pair.slotB, v);
    }
    keepSlots<inStepBits>(a.lines, pair.slotA);
    keepSlots<inStepBits>(b.lines, pair.slotB);
}

// Group q of four samples of x (eight floats a sample) lane by lane, as lanesOfFour gives them,
// and back.
VZ_WIDE_INLINE inline void lanesOfGroup(const float* x, int q, __m256 (&lane)[Lines::lanes]) {
    const __m256 v[4] = {_mm256_load_ps(x + 32 * q), _mm256_load_ps(x + 32 * q + 8),
                         _mm256_load_ps(x + 32 * q + 16), _mm256_load_ps(x + 32 * q + 24)};
    lanesOfFour(v, lane);
}
VZ_WIDE_INLINE inline void samplesOfGroup(const __m256 (&lane)[Lines::lanes], float* x, int q) {
    __m256 v[4];
    samplesOfLanes(lane, v);
    for (int j = 0; j < 4; ++j) {
        _mm256_store_ps(x + 32 * q + 8 * j, v[j]);
    }
}

// The pairs of the chains in turn over a run with the lanes of inStepBits running in step in
// every section and every read far enough back (readRunsWide's `far`), four samples at a
// time lane by lane: each running lane of a pair fills a register with four samples of both
// sections, where a sample's lanes would leave a quarter of it or more idle. The other
// lanes keep their input.
template <int inStepBits>
[[gnu::noinline]] VZ_WIDE void readChainsByLanesWide(
    ModulatedAllpassLanes* const (&sections)[placedSections],
    const PairReadPoints (*places)[ModulatedAllpassLanes::maxRunFrames], float* x, int frames) {
    constexpr int groupsMax = ModulatedAllpassLanes::maxRunFrames / 4;
    const int groups = frames / 4;
    // The signal of the groups lane by lane.
    __m256 lanes[groupsMax][Lines::lanes];
    for (int q = 0; q < groups; ++q) {
        lanesOfGroup(x, q, lanes[q]);
    }
    for (int p = 0; p < placedPairs; ++p) {
        ModulatedAllpassLanes& a = *sections[2 * p];
        ModulatedAllpassLanes& b = *sections[2 * p + 1];
        PairInStep pair = pairInStep<inStepBits>(a, b);
        for (int q = 0; q < groups; ++q) {
            runFourByLanes<inStepBits>(a, b, places[p] + 4 * q, pair, lanes[q]);
        }
        // The samples past the last group, one at a time.
        finishPair<inStepBits>(a, b, places[p], x, 4 * groups, frames, pair);
    }
    for (int q = 0; q < groups; ++q) {
        samplesOfGroup(lanes[q], x, q);
    }
}

// Whether every section's lanes of runBits (1 to 7) write in step.
bool inStepInAll(ModulatedAllpassLanes* const (&sections)[placedSections], int runBits) {
    for (ModulatedAllpassLanes* section : sections) {
        if (!inStepAcross(section->lines, runBits)) {
            return false;
        }
    }
    return true;
}

}   // namespace

VZ_WIDE void readChainsWide(ModulatedAllpassLanes* const (&sections)[placedSections],
                            const PairReadPoints (*places)[ModulatedAllpassLanes::maxRunFrames],
                            float* x, int frames, int runBits, int farBits) {
    constexpr int everyPair = (1 << placedPairs) - 1;
    if (runBits > 0 && runBits <= allBandBits && (farBits & everyPair) == everyPair &&
        inStepInAll(sections, runBits)) {
        withRunBits(runBits, [&]<int bits>() VZ_WIDE_INLINE {
            readChainsByLanesWide<bits>(sections, places, x, frames);
        });
        return;
    }
    for (int p = 0; p < placedPairs; ++p) {
        readRunsWide(*sections[2 * p], *sections[2 * p + 1], places[p], x, frames, runBits,
                     (farBits >> p & 1) != 0);
    }
}

namespace {

using Float16 = float __attribute__((vector_size(64)));
using Float8 = float __attribute__((vector_size(32)));

// Eight samples of a lane from two of runFourByLanes' registers, the first four samples' and
// the next four's: a's eight, then b's.
VZ_WIDER_INLINE inline Float16 eightOfFours(__m256 first, __m256 next) {
    return __builtin_shufflevector((Float8)first, (Float8)next, 0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6,
                                   7, 12, 13, 14, 15);
}
// eightOfFours undone.
VZ_WIDER_INLINE inline void foursOfEight(Float16 v, __m256& first, __m256& next) {
    first = (__m256)__builtin_shufflevector(v, v, 0, 1, 2, 3, 8, 9, 10, 11);
    next = (__m256)__builtin_shufflevector(v, v, 4, 5, 6, 7, 12, 13, 14, 15);
}
VZ_WIDER_INLINE inline Float16 joinedEights(const float* low, const float* high) {
    return __builtin_shufflevector((Float8)_mm256_loadu_ps(low), (Float8)_mm256_loadu_ps(high), 0,
                                   1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// Eight samples of a pair from place on, as two runs of runFourByLanes, in 512-bit registers
// lane by lane (lanes[k]: lane k of the eight samples, a's and then b's, in place) where
// every running lane's places are consecutive over the eight in both sections and the eight
// writes miss the copied head and the end of the line; else the two runs of four. Every read
// lies 9 or more samples back, so none waits on the writes before it among the eight.
template <int inStepBits>
VZ_WIDER_INLINE inline void runEightByLanes(ModulatedAllpassLanes& a, ModulatedAllpassLanes& b,
                                            const PairReadPoints* place, PairInStep& pair,
                                            Float16 (&lanes)[Lines::lanes]) {
    constexpr int mask = ModulatedAllpass::capacity - 1;
    constexpr int everyConsecutive = inStepBits | inStepBits << 4;
    if ((consecutiveLanes<8>(place) & everyConsecutive) != everyConsecutive ||
        !clearOfHead<8>(pair.slotA) || !clearOfHead<8>(pair.slotB)) [[unlikely]] {
        __m256 first[Lines::lanes];
        __m256 next[Lines::lanes];
        for (int k = 0; k < Lines::lanes; ++k) {
            foursOfEight(lanes[k], first[k], next[k]);
        }
        runFourByLanes<inStepBits>(a, b, place, pair, first);
        runFourByLanes<inStepBits>(a, b, place + 4, pair, next);
        for (int k = 0; k < Lines::lanes; ++k) {
            lanes[k] = eightOfFours(first[k], next[k]);
        }
        return;
    }
    __m256 firstT[Lines::lanes];
    __m256 nextT[Lines::lanes];
    const __m256 placedT[8] = {_mm256_load_ps(reinterpret_cast<const float*>(place[0].t)),
                               _mm256_load_ps(reinterpret_cast<const float*>(place[1].t)),
                               _mm256_load_ps(reinterpret_cast<const float*>(place[2].t)),
                               _mm256_load_ps(reinterpret_cast<const float*>(place[3].t)),
                               _mm256_load_ps(reinterpret_cast<const float*>(place[4].t)),
                               _mm256_load_ps(reinterpret_cast<const float*>(place[5].t)),
                               _mm256_load_ps(reinterpret_cast<const float*>(place[6].t)),
                               _mm256_load_ps(reinterpret_cast<const float*>(place[7].t))};
    lanesOfFour({placedT[0], placedT[1], placedT[2], placedT[3]}, firstT);
    lanesOfFour({placedT[4], placedT[5], placedT[6], placedT[7]}, nextT);
#pragma GCC unroll 3
    for (int k = 0; k < Lines::lanes; ++k) {
        if ((inStepBits >> k & 1) != 0) {
            // LaneLines::readCubicAt lane by lane, each point of the eight samples one load.
            const float* pa = &a.lines.line[k][static_cast<std::uint32_t>(place[0].first[0][k])];
            const float* pb = &b.lines.line[k][static_cast<std::uint32_t>(place[0].first[1][k])];
            const Float16 t = eightOfFours(firstT[k], nextT[k]);
            Float16 d{};
            Lines::cubicSteps(joinedEights(pa, pb), joinedEights(pa + 1, pb + 1),
                              joinedEights(pa + 2, pb + 2), joinedEights(pa + 3, pb + 3), t, d);
            const Float16 g = eightOfFours(pair.gain[k], pair.gain[k]);
            const Float16 v = lanes[k] + g * d;
            lanes[k] = d - g * v;
            _mm256_storeu_ps(&a.lines.line[k][pair.slotA],
                             (__m256)__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7));
            _mm256_storeu_ps(&b.lines.line[k][pair.slotB],
                             (__m256)__builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15));
        }
    }
    pair.slotA = (pair.slotA + 8) & mask;
    pair.slotB = (pair.slotB + 8) & mask;
}

// readChainsByLanesWide eight samples at a time (runEightByLanes), every read 9 or more
// samples back; the samples past the last eight as readChainsByLanesWide takes them.
template <int inStepBits>
[[gnu::noinline]] VZ_WIDER void readChainsByLanesWider(
    ModulatedAllpassLanes* const (&sections)[placedSections],
    const PairReadPoints (*places)[ModulatedAllpassLanes::maxRunFrames], float* x, int frames) {
    constexpr int eightsMax = ModulatedAllpassLanes::maxRunFrames / 8;
    const int eights = frames / 8;
    const bool four = frames % 8 >= 4;
    // The signal of the eights lane by lane, then of the four after them.
    Float16 lanes[eightsMax][Lines::lanes];
    __m256 lastFour[Lines::lanes]{};
    for (int e = 0; e < eights; ++e) {
        __m256 first[Lines::lanes];
        __m256 next[Lines::lanes];
        lanesOfGroup(x, 2 * e, first);
        lanesOfGroup(x, 2 * e + 1, next);
        for (int k = 0; k < Lines::lanes; ++k) {
            lanes[e][k] = eightOfFours(first[k], next[k]);
        }
    }
    if (four) {
        lanesOfGroup(x, 2 * eights, lastFour);
    }
    for (int p = 0; p < placedPairs; ++p) {
        ModulatedAllpassLanes& a = *sections[2 * p];
        ModulatedAllpassLanes& b = *sections[2 * p + 1];
        PairInStep pair = pairInStep<inStepBits>(a, b);
        for (int e = 0; e < eights; ++e) {
            runEightByLanes<inStepBits>(a, b, places[p] + 8 * e, pair, lanes[e]);
        }
        if (four) {
            runFourByLanes<inStepBits>(a, b, places[p] + 8 * eights, pair, lastFour);
        }
        finishPair<inStepBits>(a, b, places[p], x, 8 * eights + (four ? 4 : 0), frames, pair);
    }
    for (int e = 0; e < eights; ++e) {
        __m256 first[Lines::lanes];
        __m256 next[Lines::lanes];
        for (int k = 0; k < Lines::lanes; ++k) {
            foursOfEight(lanes[e][k], first[k], next[k]);
        }
        samplesOfGroup(first, x, 2 * e);
        samplesOfGroup(next, x, 2 * e + 1);
    }
    if (four) {
        samplesOfGroup(lastFour, x, 2 * eights);
    }
}

}   // namespace

VZ_WIDER void readChainsWider(ModulatedAllpassLanes* const (&sections)[placedSections],
                              const PairReadPoints (*places)[ModulatedAllpassLanes::maxRunFrames],
                              float* x, int frames, int runBits, int farBits) {
    constexpr int everyPairFarther = ((1 << placedPairs) - 1) << placedPairs;
    if (runBits > 0 && runBits <= allBandBits && (farBits & everyPairFarther) == everyPairFarther &&
        inStepInAll(sections, runBits)) {
        withRunBits(runBits, [&]<int bits>() VZ_WIDE_INLINE {
            readChainsByLanesWider<bits>(sections, places, x, frames);
        });
        return;
    }
    readChainsWide(sections, places, x, frames, runBits, farBits);
}

namespace {

// One sample as ModulatedAllpassLanes::run takes it, for lanes in step at slot.
template <int inStepBits>
VZ_WIDE_INLINE inline void runSingle(ModulatedAllpassLanes& a, const ReadPoint& place, Float4 g,
                                     Float4& x, int& slot) {
    const Float4 d = a.lines.readCubicAt(place);
    const Float4 v = x + g * d;
    writeInStep<inStepBits>(a.lines, slot, v);
    slot = (slot + 1) & (ModulatedAllpass::capacity - 1);
    x = d - g * v;
}

// Eight samples v[0] to v[7] of lanes 0, 1, 2 as one vector per lane, sample j in element
// j % 4 of half j / 4.
VZ_WIDE_INLINE inline void lanesOfEight(const Float4* v, __m256 (&lane)[Lines::lanes]) {
    const __m256 joined[4] = {wide::joined(v[0], v[4]), wide::joined(v[1], v[5]),
                              wide::joined(v[2], v[6]), wide::joined(v[3], v[7])};
    lanesOfFour(joined, lane);
}

// Eight samples of readRunPairedWide lane by lane, each running lane's eight in one register,
// where that gives the same reads: in each running lane every sample's y3 lies one slot on
// from the one before (the delay kept its whole samples, so each point of the eight is one
// load), those reads lie 11 or more behind the sample's write (none waits on the seven
// writes before it, which go out together), and the eight writes miss the copied head and
// the end of the line. Returns whether it ran them.
template <int inStepBits>
VZ_WIDE_INLINE inline bool runEightByLanes(ModulatedAllpassLanes& a, const ReadPoint* places,
                                           Float4* x, int& slot) {
    constexpr int mask = ModulatedAllpass::capacity - 1;
    if (static_cast<unsigned>(slot - 3) > static_cast<unsigned>(ModulatedAllpass::capacity - 11)) {
        return false;
    }
    const __m128i first = std::bit_cast<__m128i>(places[0].first);
    __m128i ok = _mm_cmpgt_epi32(
        _mm_and_si128(_mm_sub_epi32(_mm_set1_epi32(slot), first), _mm_set1_epi32(mask)),
        _mm_set1_epi32(10));
#pragma GCC unroll 7
    for (int j = 1; j < 8; ++j) {
        ok = _mm_and_si128(ok, _mm_cmpeq_epi32(std::bit_cast<__m128i>(places[j].first),
                                               _mm_add_epi32(first, _mm_set1_epi32(j))));
    }
    if ((_mm_movemask_ps(_mm_castsi128_ps(ok)) & inStepBits) != inStepBits) {
        return false;
    }
    Float4 placedT[8];
    for (int j = 0; j < 8; ++j) {
        placedT[j] = places[j].t;
    }
    __m256 t[Lines::lanes];
    lanesOfEight(placedT, t);
    __m256 in[Lines::lanes];
    lanesOfEight(x, in);
    __m256 out[Lines::lanes];
#pragma GCC unroll 3
    for (int k = 0; k < Lines::lanes; ++k) {
        out[k] = in[k];
        if ((inStepBits >> k & 1) != 0) {
            const float* p = &a.lines.line[k][static_cast<std::uint32_t>(places[0].first[k])];
            __m256 d{};
            Lines::cubicSteps(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 1), _mm256_loadu_ps(p + 2),
                              _mm256_loadu_ps(p + 3), t[k], d);
            const __m256 g = _mm256_set1_ps(a.gain[k]);
            const __m256 v = in[k] + g * d;
            _mm256_storeu_ps(&a.lines.line[k][slot], v);
            out[k] = d - g * v;
        }
    }
    // Back to four floats a sample.
    __m256 samples[4];
    samplesOfLanes(out, samples);
    for (int j = 0; j < 4; ++j) {
        x[j] = wide::lowHalf(samples[j]);
        x[4 + j] = wide::highHalf(samples[j]);
    }
    slot = (slot + 8) & mask;
    return true;
}

// readRunPairedWide for the lanes of inStepBits, known to write in step.
template <int inStepBits>
VZ_WIDE_INLINE inline void runPaired(ModulatedAllpassLanes& a, const ReadPoint* places, Float4* x,
                                     int frames) {
    constexpr int mask = ModulatedAllpass::capacity - 1;
    constexpr int firstLane = std::countr_zero(static_cast<unsigned>(inStepBits));
    const Float4 g4 = a.gain;
    const __m256 g = wide::joined(g4, g4);
    int slot = a.lines.slot[firstLane];
    int n = 0;
    while (n < frames) {
        if (n + 8 <= frames && runEightByLanes<inStepBits>(a, places + n, x + n, slot)) {
            n += 8;
            continue;
        }
        // Else the next eight (or what is left) in pairs.
        const int stop = std::min(frames, n + 8);
        while (n + 1 < stop) {
            // The later sample's delay clamps to 2 (its y3 at the earlier write less 3) in a
            // lane that runs: it reads what the earlier one writes.
            const __m128i near = _mm_cmpeq_epi32(std::bit_cast<__m128i>(places[n + 1].first),
                                                 _mm_set1_epi32((slot - 3) & mask));
            if ((_mm_movemask_ps(_mm_castsi128_ps(near)) & inStepBits) != 0) {
                runSingle<inStepBits>(a, places[n], g4, x[n], slot);
                ++n;
                continue;
            }
            const __m256 d = readCubicAtBoth(a.lines, a.lines, places[n], places[n + 1]);
            float* xn = reinterpret_cast<float*>(&x[n]);
            const __m256 v = _mm256_loadu_ps(xn) + g * d;
            writeInStep<inStepBits>(a.lines, slot, wide::lowHalf(v));
            writeInStep<inStepBits>(a.lines, (slot + 1) & mask, wide::highHalf(v));
            slot = (slot + 2) & mask;
            _mm256_storeu_ps(xn, d - g * v);
            n += 2;
        }
        if (n < stop) {
            runSingle<inStepBits>(a, places[n], g4, x[n], slot);
            ++n;
        }
    }
    keepSlots<inStepBits>(a.lines, slot);
}

}   // namespace

VZ_WIDE void readRunPairedWide(ModulatedAllpassLanes& a, const ReadPoint* places, Float4* x,
                               int frames, int runBits) {
    if (runBits <= 0 || runBits > allBandBits || !inStepAcross(a.lines, runBits)) {
        a.readRun(places, x, frames, runBits);
        return;
    }
    withRunBits(runBits, [&]<int bits>() VZ_WIDE_INLINE { runPaired<bits>(a, places, x, frames); });
}
