#pragma once

#include <bit>

#include "float4.h"

// Three delay lines of one kind, one per band lane (lane 3 has none and reads zeros). Each
// line carries a copy of its first three slots after its end, so the four points of any
// cubic read are four consecutive floats that one load fetches, wrapped or not.
template <int Capacity>
struct LaneLines {
    static constexpr int lanes = 3;
    static constexpr int mask = Capacity - 1;

    alignas(16) float line[lanes][Capacity + 4] = {};

    void write(int lane, int index, float x) {
        line[lane][index] = x;
        if (index < 3) {
            line[lane][Capacity + index] = x;
        }
    }
    // The lanes set in laneMask (bit k for lane k) write their x at their own index.
    void writeWhere(int laneMask, Int4 index, Float4 x) {
        if (laneMask == 7) {
            write(0, index[0], x[0]);
            write(1, index[1], x[1]);
            write(2, index[2], x[2]);
            return;
        }
        for (int k = 0; k < lanes; ++k) {
            if ((laneMask >> k & 1) != 0) {
                write(k, index[k], x[k]);
            }
        }
    }
    // One lane's line from a plain buffer of Capacity samples, with its copied head.
    void load(int lane, const float* from) {
        for (int i = 0; i < Capacity; ++i) {
            line[lane][i] = from[i];
        }
        for (int i = 0; i < 3; ++i) {
            line[lane][Capacity + i] = from[i];
        }
    }

    // readCubic of read_cubic.h per lane, with the same clamp and the same arithmetic.
    Float4 readCubic(Int4 writeIndex, Float4 delay) const {
        // maxps gives 2 for a NaN or anything below 2, as the scalar clamp does.
        const Float4 d = std::bit_cast<Float4>(
            _mm_min_ps(_mm_max_ps(std::bit_cast<__m128>(delay), _mm_set1_ps(2.0f)),
                       _mm_set1_ps(static_cast<float>(mask - 3))));
        const Int4 i = truncated(d);
        const Float4 t = d - toFloat(i);
        const Int4 first = (writeIndex - i - 2) & mask;   // the slot of y3
        __m128 r0 = _mm_loadu_ps(&line[0][first[0]]);     // y3, y2, y1, y0 of lane 0
        __m128 r1 = _mm_loadu_ps(&line[1][first[1]]);
        __m128 r2 = _mm_loadu_ps(&line[2][first[2]]);
        __m128 r3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        const Float4 y3 = std::bit_cast<Float4>(r0);
        const Float4 y2 = std::bit_cast<Float4>(r1);
        const Float4 y1 = std::bit_cast<Float4>(r2);
        const Float4 y0 = std::bit_cast<Float4>(r3);
        // The Horner steps of the scalar expression, grouped as it groups them.
        const Float4 inner =
            (y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) + (1.5f * (y1 - y2) + 0.5f * (y3 - y0)) * t;
        const Float4 middle = inner * t + 0.5f * (y2 - y0);
        return middle * t + y1;
    }
};
