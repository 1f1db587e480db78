#pragma once

#include "biquad.h"
#include "float4.h"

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
};
