#pragma once

#include "dsp/blocks/biquad.h"
#include "dsp/lanes/float4.h"

// Four Biquad sections side by side, one per lane, each computing exactly what
// Biquad::process computes. The coefficients here are plain copies that belong to the audio
// thread: a block whose coefficients other threads redesign copies them from its Biquads
// (relaxed loads, one value at a time) before it processes.
struct BiquadLanes {
    Float4 b0 = splat(1.0f);
    Float4 b1{};
    Float4 b2{};
    Float4 a1{};
    Float4 a2{};
    Float4 z1{};
    Float4 z2{};

    void copyCoefficients(const Biquad& s0, const Biquad& s1, const Biquad& s2, const Biquad& s3) {
        b0 = Float4{s0.b0, s1.b0, s2.b0, s3.b0};
        b1 = Float4{s0.b1, s1.b1, s2.b1, s3.b1};
        b2 = Float4{s0.b2, s1.b2, s2.b2, s3.b2};
        a1 = Float4{s0.a1, s1.a1, s2.a1, s3.a1};
        a2 = Float4{s0.a2, s1.a2, s2.a2, s3.a2};
    }
    // The coefficients of another set of lanes; the states stay.
    void takeCoefficients(const BiquadLanes& from) {
        b0 = from.b0;
        b1 = from.b1;
        b2 = from.b2;
        a1 = from.a1;
        a2 = from.a2;
    }
    // One lane's coefficients, from a section's design; the states stay.
    void designLane(int lane, const Biquad& design) {
        b0[lane] = design.b0;
        b1[lane] = design.b1;
        b2[lane] = design.b2;
        a1[lane] = design.a1;
        a2[lane] = design.a2;
    }
    Float4 process(Float4 x) {
        const Float4 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
    // Only the lanes set in `active` move on; the others keep their state.
    Float4 processWhere(Mask4 active, Float4 x) {
        const Float4 y = b0 * x + z1;
        z1 = select(active, b1 * x - a1 * y + z2, z1);
        z2 = select(active, b2 * x - a2 * y, z2);
        return y;
    }
    // The states of a copy that ran on (the coefficients are the same).
    void takeStates(const BiquadLanes& from) {
        z1 = from.z1;
        z2 = from.z2;
    }
    void clear() { z1 = z2 = Float4{}; }

    // Lanes 0 and 1 of two sets side by side in one (a's in lanes 0 and 1, b's in 2 and 3):
    // two-lane sections that then run in one register.
    static BiquadLanes lowHalvesOf(const BiquadLanes& a, const BiquadLanes& b) {
        BiquadLanes both;
        both.b0 = lowHalves(a.b0, b.b0);
        both.b1 = lowHalves(a.b1, b.b1);
        both.b2 = lowHalves(a.b2, b.b2);
        both.a1 = lowHalves(a.a1, b.a1);
        both.a2 = lowHalves(a.a2, b.a2);
        both.z1 = lowHalves(a.z1, b.z1);
        both.z2 = lowHalves(a.z2, b.z2);
        return both;
    }
    // lowHalvesOf's states back to lanes 0 and 1 of a and b; their lanes 2 and 3 keep theirs.
    void giveLowHalves(BiquadLanes& a, BiquadLanes& b) const {
        const Mask4 firstTwo{-1, -1, 0, 0};
        a.z1 = select(firstTwo, z1, a.z1);
        a.z2 = select(firstTwo, z2, a.z2);
        b.z1 = select(firstTwo, lanesOf<2, 3, 2, 3>(z1), b.z1);
        b.z2 = select(firstTwo, lanesOf<2, 3, 2, 3>(z2), b.z2);
    }
};
