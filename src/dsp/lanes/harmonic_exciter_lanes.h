#pragma once

#include "dsp/blocks/harmonic_exciter.h"
#include "dsp/lanes/biquad_lanes.h"
#include "dsp/lanes/float4.h"
#include "dsp/wide/wide_target.h"

// One HarmonicExciter per band lane, computing what HarmonicExciter::process computes.
struct HarmonicExciterLanes {
    BiquadLanes highPass;
    Float4 prevInput{};
    Float4 prevIntegral{};
    Float4 prevOutput{};
    Float4 dcState{};
    Float4 dcCoeff{};

    // One lane's settings; the states start afresh at clear().
    void setupLane(int lane, const HarmonicExciterDesign& design);
    void clear();
    // Only the lanes in `active` (mask and the same lanes as bits) move on.
    Float4 process(Mask4 active, int activeBits, Float4 x, Float4 drive);
    // process for each sample of a piece of at most maxPieceFrames, sample n running the
    // lanes in activeBits[n]; the lanes not running give unspecified values. In three passes
    // (high-pass, curve, difference quotient and DC blocker) so that the long chain of exp,
    // log1p and divides of one sample overlaps with those of the next.
    static constexpr int maxPieceFrames = 64;
    // useWide: where every sample runs lanes 1 and 2 (the bands that excite), two samples' curves
    // at a time in 256-bit registers (see cpu_features.h); with useWider too, four in 512-bit
    // ones.
    void processPiece(const int* activeBits, const Float4* x, const Float4* drive, Float4* out,
                      int frames, bool useWide = false, bool useWider = false);
    // processPiece where every sample runs the lanes of activeBits (not 0). beside(n) is
    // called once for each sample n of the high-pass filter's loop, whose chain from sample to
    // sample leaves room for a caller's chain of its own.
    template <typename Beside>
    void processRun(int activeBits, const Float4* x, const Float4* drive, Float4* out, int frames,
                    bool useWide, bool useWider, Beside&& beside) {
        if (frames <= 0) {
            return;
        }
        Float4 a[maxPieceFrames];
        Float4 u[maxPieceFrames];
        Float4 fu[maxPieceFrames];
        highPassRun(activeBits, x, drive, a, u, frames, beside);
        curvesRun(activeBits, u, fu, frames, useWide, useWider);
        finishRun(activeBits, a, u, fu, drive, out, frames);
    }
    void processRun(int activeBits, const Float4* x, const Float4* drive, Float4* out, int frames,
                    bool useWide = false, bool useWider = false) {
        processRun(activeBits, x, drive, out, frames, useWide, useWider, [](int) {});
    }

private:
    // The curve's antiderivative for lanes 1 and 2 of each sample (lanes 0 and 3 give 0).
    VZ_WIDE void curvesOfMiddleLanesWide(const Float4* u, Float4* fu, int frames);
    VZ_WIDER void curvesOfMiddleLanesWider(const Float4* u, Float4* fu, int frames);
    // The high-pass filter and the drive for each sample of a piece in which every sample
    // runs the lanes of activeBits (the other lanes give unspecified values), beside(n) after
    // each.
    template <typename Beside>
    void highPassRun(int activeBits, const Float4* x, const Float4* drive, Float4* a, Float4* u,
                     int frames, Beside&& beside) {
        // Every lane of a copy moves on, the states in registers; the lanes that do not run
        // take theirs back at the end.
        BiquadLanes run = highPass;
        for (int n = 0; n < frames; ++n) {
            a[n] = run.process(x[n]);
            u[n] = limited(a[n] * drive[n], splat(-exciterDriveLimit), splat(exciterDriveLimit));
            beside(n);
        }
        const Mask4 active = maskOfBits(activeBits);
        highPass.z1 = select(active, run.z1, highPass.z1);
        highPass.z2 = select(active, run.z2, highPass.z2);
    }
    // The curve's antiderivative for each sample of such a piece.
    void curvesRun(int activeBits, const Float4* u, Float4* fu, int frames, bool useWide,
                   bool useWider);
    // The steps of process after the curve's antiderivative.
    Float4 finish(Mask4 active, int activeBits, Float4 a, Float4 u, Float4 fu, Float4 drive);
    // What those steps carry from one sample to the next.
    struct Carried {
        Float4 input, integral, output, dc;
    };
    // finish's arithmetic for the lanes of activeBits, every lane of `carried` taking its new
    // value (finish keeps the others').
    static Float4 finishStep(Carried& carried, int activeBits, Float4 dcCoeff, Float4 a, Float4 u,
                             Float4 fu, Float4 drive);
    // The lanes of `active` take the carried values as their state; the others keep theirs.
    void keepCarried(Mask4 active, const Carried& carried);
    // finish for each sample of a piece in which every sample runs the lanes of activeBits:
    // the carried values stay in registers, and the lanes that do not run take theirs back
    // at the end.
    void finishRun(int activeBits, const Float4* a, const Float4* u, const Float4* fu,
                   const Float4* drive, Float4* out, int frames);
};
