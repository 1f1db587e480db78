#pragma once

#include "float4.h"
#include "lane_lines.h"
#include "modulated_allpass.h"

// One ModulatedAllpass per band lane, computing what ModulatedAllpass::process computes.
struct ModulatedAllpassLanes {
    LaneLines<ModulatedAllpass::capacity> lines;
    Int4 writeIndex{};
    Float4 baseDelay = splat(4.0f);
    Float4 modDepth{};
    Float4 gain{};
    Float4 k{};   // the oscillator, as QuadratureLfo
    Float4 s{};
    Float4 c = splat(1.0f);

    // Settings and state of one lane, taken from a plain line.
    void copyLane(int lane, const ModulatedAllpass& from) {
        lines.load(lane, from.buffer.data(), from.writeIndex);
        writeIndex[lane] = from.writeIndex;
        baseDelay[lane] = from.baseDelay;
        modDepth[lane] = from.modDepth;
        gain[lane] = from.gain;
        k[lane] = from.lfo.k;
        s[lane] = from.lfo.s;
        c[lane] = from.lfo.c;
    }

    // Only the lanes in `active` (mask and the same lanes as bits) move on.
    Float4 process(Mask4 active, int activeBits, Float4 x) {
        return activeBits == 7 ? step<true>(active, activeBits, x)
                               : step<false>(active, activeBits, x);
    }

    // With every band lane running, the state is taken as computed (lane 3 idles along).
    template <bool everyLane>
    Float4 step(Mask4 active, int activeBits, Float4 x) {
        const Float4 sNew = s + k * c;
        const Float4 cNew = c - k * sNew;
        s = everyLane ? sNew : select(active, sNew, s);
        c = everyLane ? cNew : select(active, cNew, c);
        const Float4 d = lines.readCubic(writeIndex, sNew * modDepth + baseDelay);
        const Float4 v = x + gain * d;
        lines.push(activeBits, v);
        const Int4 next = (writeIndex + 1) & (ModulatedAllpass::capacity - 1);
        writeIndex = everyLane ? next : select(active, next, writeIndex);
        return d - gain * v;
    }
};
