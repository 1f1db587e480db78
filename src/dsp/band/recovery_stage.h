#pragma once

#include "dsp/band/band_constants.h"
#include "dsp/band/band_design.h"
#include "dsp/band/band_plan.h"
#include "dsp/band/band_sample.h"
#include "dsp/lanes/biquad_lanes.h"
#include "dsp/lanes/float4.h"
#include "dsp/wide/wide_target.h"

// Steps 2 to 5 of the three band lanes: mute, gravity, mid/side with the phase-turned side,
// and phase recovery, lane b computing what BandProcessor::process computes for band b.
struct RecoveryStage {
    Float4 statLR{};
    Float4 statLL{};
    Float4 statRR{};
    Float4 statCoeff = splat(1.0f);
    Float4 envelope{};
    Float4 attackCoeff = splat(1.0f);
    Float4 releaseCoeff = splat(1.0f);

    BiquadLanes rotateLow;
    BiquadLanes rotateHigh;

    // Band b's settings, from its design; the states start afresh at clear().
    void setupLane(int b, const BandDesign& design);
    void clear();
    // Whether every band runs phase recovery under these targets (for the whole piece).
    static bool everyBandRecovers(const BandTargets& t) {
        return t.activeBits == allBandBits &&
               (laneBits(t.phaseRecovery > bandVoicing.recoveryOnAbove) & allBandBits) ==
                   allBandBits;
    }
    // Whether every band runs and none recovers under these targets: run then takes the
    // sides alone, reading the first sample's gravity for a settled piece.
    static bool everyBandRests(const BandTargets& t) {
        return t.activeBits == allBandBits &&
               (laneBits(t.phaseRecovery > bandVoicing.recoveryOnAbove) & allBandBits) == 0;
    }
    // One sample whose step holds its smoothed values.
    void step(const BandTargets& t, Float4 inL, Float4 inR, BandSample& s);
    // Each sample of a piece, each part over the whole piece where every band recovers.
    // useWide: with the 256-bit forms (see cpu_features.h).
    void run(const BandPlan& plan, const BandTargets& t, const Float4* inL, const Float4* inR,
             BandSample* steps, int frames, bool useWide = false);

private:
    // step, everyLane when every band lane runs the whole step: then the lane
    // masks fall away and lane 3 idles along.
    template <bool everyLane>
    void stepLanes(const BandTargets& t, Float4 inL, Float4 inR, BandSample& step);
    // stepLanes in parts. Steps 2 to 4, false when every lane is muted; then of step 5 the
    // statistics, the target they give and the envelope's move towards it.
    template <bool everyLane>
    bool mixSides(const BandTargets& t, Float4 inL, Float4 inR, BandSample& step, Float4& left,
                  Float4& right, Float4& rotated);
    // Step 3's gains for a gravity.
    struct Gains {
        Float4 left, right;
    };
    static Gains gravityGains(Float4 gravity);
    // Steps 3 and 4 of mixSides with every band active and the gains given.
    void mixSidesWith(const Gains& gains, Float4 inL, Float4 inR, BandSample& step, Float4& left,
                      Float4& right, Float4& rotated);
    struct Statistics {
        Float4 lr, ll, rr;
        // The statistics one sample on.
        Statistics next(Float4 coeff, Float4 left, Float4 right) const;
    };
    template <bool everyLane>
    Statistics updateStatistics(Mask4 recovering, Float4 left, Float4 right);
    static Float4 recoveryTarget(Float4 p, const Statistics& stats);
    template <bool everyLane>
    void recover(Mask4 recovering, Float4 target, Float4 rotated, BandSample& step);
    // recover in parts: the envelope's move towards the target; the recovery an envelope
    // applies to a sample.
    Float4 movedEnvelope(Float4 from, Float4 target) const;
    static void apply(Mask4 recovering, Float4 envelope, Float4 rotated, BandSample& step);
    // run for a piece in which everyBandRecovers, each part over the whole piece in turn:
    // the square root and divides of one sample then overlap with those of the next.
    // settled: the plan's, when the gravity's gains hold for the whole piece.
    template <bool settled>
    void runRecovering(const BandTargets& t, const Float4* inL, const Float4* inR,
                       BandSample* steps, int frames, bool useWide);
    // runRecovering in 256-bit registers: the low turn of sample n beside the high turn of
    // sample n - 1, the turns' own operations in their order; the statistics, the target and
    // the envelope of each sample in the same pass, so that the divides and square roots of
    // the targets and the chains of the turns and the envelope overlap.
    template <bool settled>
    VZ_WIDE void runRecoveringWide(Mask4 recovering, Float4 p, const Float4* inL, const Float4* inR,
                                   BandSample* steps, int frames);
    // run for a piece in which every band is active and none recovers.
    template <bool settled>
    void runResting(const BandTargets& t, const Float4* inL, const Float4* inR, BandSample* steps,
                    int frames);
};
