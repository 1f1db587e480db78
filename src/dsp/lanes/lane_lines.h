#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>

#include "dsp/lanes/float4.h"

// Four reads of the three band lanes (lane 3 unspecified) as three full vectors, for
// LaneLines::readCubicAcross, and back: packed lane j holds read j / 3 of band j % 3.
struct PackedThree {
    Float4 v[3];
};
inline PackedThree packThree(Float4 a, Float4 b, Float4 c, Float4 d) {
    const __m128 a4 = std::bit_cast<__m128>(a);
    const __m128 b4 = std::bit_cast<__m128>(b);
    const __m128 c4 = std::bit_cast<__m128>(c);
    const __m128 d4 = std::bit_cast<__m128>(d);
    const __m128 ab = _mm_shuffle_ps(a4, b4, _MM_SHUFFLE(0, 0, 2, 2));   // a2 a2 b0 b0
    const __m128 cd = _mm_shuffle_ps(c4, d4, _MM_SHUFFLE(0, 0, 2, 2));   // c2 c2 d0 d0
    return {{std::bit_cast<Float4>(_mm_shuffle_ps(a4, ab, _MM_SHUFFLE(2, 0, 1, 0))),
             std::bit_cast<Float4>(_mm_shuffle_ps(b4, c4, _MM_SHUFFLE(1, 0, 2, 1))),
             std::bit_cast<Float4>(_mm_shuffle_ps(cd, d4, _MM_SHUFFLE(2, 1, 2, 0)))}};
}
// The band vectors of the four reads: (p0 p1 p2), (p3 q0 q1), (q2 q3 r0), (r1 r2 r3).
inline void unpackThree(const PackedThree& packed, Float4& a, Float4& b, Float4& c, Float4& d) {
    const __m128 p = std::bit_cast<__m128>(packed.v[0]);
    const __m128 q = std::bit_cast<__m128>(packed.v[1]);
    const __m128 r = std::bit_cast<__m128>(packed.v[2]);
    const __m128 pq = _mm_shuffle_ps(p, q, _MM_SHUFFLE(0, 0, 3, 3));   // p3 p3 q0 q0
    a = packed.v[0];
    b = std::bit_cast<Float4>(_mm_shuffle_ps(pq, q, _MM_SHUFFLE(1, 1, 2, 0)));
    c = std::bit_cast<Float4>(_mm_shuffle_ps(q, r, _MM_SHUFFLE(0, 0, 3, 2)));
    d = lanesOf<1, 2, 3, 3>(packed.v[2]);
}
// The index (or any per-band value) of each packed lane.
inline PackedThree packedLanes(Float4 x) {
    return {{lanesOf<0, 1, 2, 0>(x), lanesOf<1, 2, 0, 1>(x), lanesOf<2, 0, 1, 2>(x)}};
}
struct PackedIndex {
    Int4 v[3];
};
inline PackedIndex packedLanes(Int4 x) {
    return {{lanesOf<0, 1, 2, 0>(x), lanesOf<1, 2, 0, 1>(x), lanesOf<2, 0, 1, 2>(x)}};
}

// Three delay lines of one kind, one per band lane (lane 3 has none). Each line carries a copy of
// its first three slots after its end, so the four points of any cubic read are four consecutive
// floats that one load fetches, wrapped or not.
template <int Capacity>
struct LaneLines {
    static constexpr int lanes = 3;
    static constexpr int mask = Capacity - 1;

    alignas(16) float line[lanes][Capacity + 4] = {};
    // Where each lane writes next: the owner's vector index, which the reads use, lane by
    // lane. Kept here as plain integers because a write stores lane by lane, and taking the
    // slots out of a vector register would cost more than the store itself.
    std::int32_t slot[lanes] = {};

    void write(int lane, int index, float x) {
        line[lane][index] = x;
        if (index < 3) {
            line[lane][Capacity + index] = x;
        }
    }
    // write for lanes 0, 1, 2 at the same slot.
    void writeAll(int index, Float4 x) {
        line[0][index] = x[0];
        line[1][index] = x[1];
        line[2][index] = x[2];
        if (index < 3) {
            line[0][Capacity + index] = x[0];
            line[1][Capacity + index] = x[1];
            line[2][Capacity + index] = x[2];
        }
    }
    // Whether the three lanes write at the same slot, as they do unless a band was muted
    // since the lines were last cleared.
    bool inStep() const { return slot[0] == slot[1] && slot[1] == slot[2]; }
    // push(7, x) for lines inStep, which it leaves in step.
    void pushAll(Float4 x) {
        const int index = slot[0];
        writeAll(index, x);
        const int next = (index + 1) & mask;
        slot[0] = slot[1] = slot[2] = next;
    }
    // pushAll for each sample n < frames of a run with no read between the writes, x(n)
    // giving sample n: the slots' stores in turn, then the copies after the end once for
    // the run (they hold what the first three slots hold, written in the run or not).
    template <typename At>
    void pushAllRun(int frames, At x) {
        int index = slot[0];
        int n = 0;
        while (n < frames) {
            if (n + 4 <= frames && index + 4 <= Capacity) {
                // Four samples turned into four slots of each lane.
                __m128 s0 = std::bit_cast<__m128>(x(n));
                __m128 s1 = std::bit_cast<__m128>(x(n + 1));
                __m128 s2 = std::bit_cast<__m128>(x(n + 2));
                __m128 s3 = std::bit_cast<__m128>(x(n + 3));
                _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
                _mm_storeu_ps(&line[0][index], s0);
                _mm_storeu_ps(&line[1][index], s1);
                _mm_storeu_ps(&line[2][index], s2);
                n += 4;
                index = (index + 4) & mask;
                continue;
            }
            const Float4 v = x(n);
            line[0][index] = v[0];
            line[1][index] = v[1];
            line[2][index] = v[2];
            index = (index + 1) & mask;
            ++n;
        }
        for (auto& lane : line) {
            lane[Capacity] = lane[0];
            lane[Capacity + 1] = lane[1];
            lane[Capacity + 2] = lane[2];
        }
        slot[0] = slot[1] = slot[2] = index;
    }
    // The lanes set in laneMask (bit k for lane k) write their x at their slot, and their
    // slot moves on; the owner moves its index on for the same lanes.
    void push(int laneMask, Float4 x) {
        if (laneMask == allBandBits) {
            write(0, slot[0], x[0]);
            write(1, slot[1], x[1]);
            write(2, slot[2], x[2]);
            for (int k = 0; k < lanes; ++k) {
                slot[k] = (slot[k] + 1) & mask;
            }
            return;
        }
        for (int k = 0; k < lanes; ++k) {
            if ((laneMask >> k & 1) != 0) {
                write(k, slot[k], x[k]);
                slot[k] = (slot[k] + 1) & mask;
            }
        }
    }
    // Silence in every line, each writing next at slot 0.
    void clear() {
        for (auto& lane : line) {
            std::fill(std::begin(lane), std::end(lane), 0.0f);
        }
        std::fill(std::begin(slot), std::end(slot), 0);
    }

    // readCubic of read_cubic.h per lane, with the same clamp and the same arithmetic.
    Float4 readCubic(Int4 writeIndex, Float4 delay) const {
        Int4 first{};
        Float4 t{};
        position(writeIndex, delay, first, t);
        // y3, y2, y1, y0 of lanes 0, 1, 2.
        const __m128 r0 = _mm_loadu_ps(&line[0][static_cast<std::uint32_t>(first[0])]);
        const __m128 r1 = _mm_loadu_ps(&line[1][static_cast<std::uint32_t>(first[1])]);
        const __m128 r2 = _mm_loadu_ps(&line[2][static_cast<std::uint32_t>(first[2])]);
        return cubicOfRows(r0, r1, r2, t);
    }

    // Four reads of the three lanes packed as packThree packs them.
    PackedThree readCubic(const PackedIndex& writeIndex, const PackedThree& delay) const {
        return {{readCubicAcross<0, 1, 2, 0>(writeIndex.v[0], delay.v[0]),
                 readCubicAcross<1, 2, 0, 1>(writeIndex.v[1], delay.v[1]),
                 readCubicAcross<2, 0, 1, 2>(writeIndex.v[2], delay.v[2])}};
    }

    // readCubic for four reads whose lanes each name their line: lane k reads line Lk at
    // writeIndex[k] and delay[k], so that reads of three lanes pack four to a vector.
    template <int L0, int L1, int L2, int L3>
    Float4 readCubicAcross(Int4 writeIndex, Float4 delay) const {
        Int4 first{};
        Float4 t{};
        position(writeIndex, delay, first, t);
        return cubicAcross<L0, L1, L2, L3>(first[0], first[1], first[2], first[3], t);
    }

    // A read split in two: where it reads (the slot of y3 and the fraction, per lane), and
    // the read at that place. A run that finds every place first keeps the oscillator and
    // the conversions off the path from each read to the next write.
    struct ReadPoint {
        Int4 first;
        Float4 t;
    };
    static ReadPoint readPoint(Int4 writeIndex, Float4 delay) {
        ReadPoint p;
        position(writeIndex, delay, p.first, p.t);
        return p;
    }
    // readCubic at a place found by place; the slots come from memory straight into the
    // address registers.
    Float4 readCubicAt(const ReadPoint& p) const {
        const std::int32_t* first = reinterpret_cast<const std::int32_t*>(&p.first);
        const __m128 r0 = _mm_loadu_ps(&line[0][static_cast<std::uint32_t>(first[0])]);
        const __m128 r1 = _mm_loadu_ps(&line[1][static_cast<std::uint32_t>(first[1])]);
        const __m128 r2 = _mm_loadu_ps(&line[2][static_cast<std::uint32_t>(first[2])]);
        return cubicOfRows(r0, r1, r2, p.t);
    }
    // The same split for the packed reads.
    struct PackedReadPoints {
        ReadPoint v[3];
    };
    static PackedReadPoints readPoint(const PackedIndex& writeIndex, const PackedThree& delay) {
        return {{readPoint(writeIndex.v[0], delay.v[0]), readPoint(writeIndex.v[1], delay.v[1]),
                 readPoint(writeIndex.v[2], delay.v[2])}};
    }
    PackedThree readCubicAt(const PackedReadPoints& p) const {
        return {{cubicAcrossAt<0, 1, 2, 0>(p.v[0]), cubicAcrossAt<1, 2, 0, 1>(p.v[1]),
                 cubicAcrossAt<2, 0, 1, 2>(p.v[2])}};
    }

private:
    template <int L0, int L1, int L2, int L3>
    Float4 cubicAcross(std::int32_t first0, std::int32_t first1, std::int32_t first2,
                       std::int32_t first3, Float4 t) const {
        __m128 r0 = _mm_loadu_ps(&line[L0][static_cast<std::uint32_t>(first0)]);
        __m128 r1 = _mm_loadu_ps(&line[L1][static_cast<std::uint32_t>(first1)]);
        __m128 r2 = _mm_loadu_ps(&line[L2][static_cast<std::uint32_t>(first2)]);
        __m128 r3 = _mm_loadu_ps(&line[L3][static_cast<std::uint32_t>(first3)]);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        return cubic(std::bit_cast<Float4>(r0), std::bit_cast<Float4>(r1),
                     std::bit_cast<Float4>(r2), std::bit_cast<Float4>(r3), t);
    }
    template <int L0, int L1, int L2, int L3>
    Float4 cubicAcrossAt(const ReadPoint& p) const {
        const std::int32_t* first = reinterpret_cast<const std::int32_t*>(&p.first);
        return cubicAcross<L0, L1, L2, L3>(first[0], first[1], first[2], first[3], p.t);
    }

    // The four points of lanes 0, 1, 2 from their rows y3 y2 y1 y0, one vector per point.
    // Lane 3 has no line: it repeats lane 2's points (y3 excepted), which nothing reads.
    static Float4 cubicOfRows(__m128 r0, __m128 r1, __m128 r2, Float4 t) {
        const __m128 low = _mm_unpacklo_ps(r0, r1);    // a3 b3 a2 b2
        const __m128 high = _mm_unpackhi_ps(r0, r1);   // a1 b1 a0 b0
        return cubic(std::bit_cast<Float4>(_mm_movelh_ps(low, r2)),
                     std::bit_cast<Float4>(_mm_shuffle_ps(low, r2, _MM_SHUFFLE(1, 1, 3, 2))),
                     std::bit_cast<Float4>(_mm_shuffle_ps(high, r2, _MM_SHUFFLE(2, 2, 1, 0))),
                     std::bit_cast<Float4>(_mm_shuffle_ps(high, r2, _MM_SHUFFLE(3, 3, 3, 2))), t);
    }
    // The clamped delay's slot of y3 (never negative) and fraction.
    static void position(Int4 writeIndex, Float4 delay, Int4& first, Float4& t) {
        // maxps gives 2 for a NaN or anything below 2, as the scalar clamp does.
        const Float4 d = std::bit_cast<Float4>(
            _mm_min_ps(_mm_max_ps(std::bit_cast<__m128>(delay), _mm_set1_ps(2.0f)),
                       _mm_set1_ps(static_cast<float>(mask - 3))));
        const Int4 i = truncated(d);
        t = d - toFloat(i);
        first = (writeIndex - i - 2) & mask;
    }
    static Float4 cubic(Float4 y3, Float4 y2, Float4 y1, Float4 y0, Float4 t) {
        Float4 y{};
        cubicSteps(y3, y2, y1, y0, t, y);
        return y;
    }

public:
    // The Horner steps of the scalar expression, grouped as it groups them, for vectors of
    // any width. (By reference, so that wider vectors never pass through a call built for
    // narrower registers; it is always inlined.)
    template <typename V>
    static inline __attribute__((always_inline)) void cubicSteps(const V& y3, const V& y2,
                                                                 const V& y1, const V& y0,
                                                                 const V& t, V& y) {
        const V inner =
            (y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) + (1.5f * (y1 - y2) + 0.5f * (y3 - y0)) * t;
        const V middle = inner * t + 0.5f * (y2 - y0);
        y = middle * t + y1;
    }
};
