#pragma once

#include "dsp/band/band_design.h"
#include "dsp/band/band_plan.h"
#include "dsp/band/band_sample.h"
#include "dsp/lanes/float4.h"
#include "dsp/lanes/harmonic_exciter_lanes.h"
#include "dsp/lanes/modulated_allpass_lanes.h"
#include "dsp/wide/wide_target.h"

// Step 7 of the three band lanes: above 100 % width, extra diffusion through the width line
// and, for the mid and high bands, harmonics, lane b computing what BandProcessor::process
// computes for band b.
struct WidenStage {
    Float4 exciteAmount{};
    ModulatedAllpassLanes widthLine;
    HarmonicExciterLanes exciter;

    // Band b's settings, from its design; the states start afresh at clear().
    void setupLane(int b, const BandDesign& design);
    void clear();
    // One sample of the bands in activeBits.
    void step(int activeBits, BandSample& s);
    // Each sample of a piece, then the exciter in its three passes over the whole piece;
    // nothing where the plan has no band widening.
    void run(const BandPlan& plan, BandSample* steps, int frames, bool useWide);

private:
    // The width line, and what the exciter is to do, into the step.
    void widen(int activeBits, BandSample& step);
    // The lanes of activeBits whose width lies above 100 %.
    static Mask4 active(int activeBits, const BandSample& step);
    // The widening lanes' mix of the width line's output with the side, and the exciter's
    // gain and drive.
    struct Mixed {
        Float4 side, gain, drive;
    };
    Mixed mixed(Mask4 widening, int wideningBits, Float4 line, Float4 side, Float4 width) const;
    // mixed, into the step.
    void mix(Mask4 widening, int wideningBits, Float4 line, BandSample& step);
    // The piece's widening and harmonics where the same lanes widen throughout (false, and
    // nothing done, where they do not): the width line in ModulatedAllpassLanes' two passes,
    // two samples at a time where useWide, then the exciter over the whole run (its curves in
    // 512-bit registers where useWider too).
    bool widenInRuns(int activeBits, BandSample* steps, int frames, bool useWide, bool useWider);
    // mixed for each pair of samples of a piece, two samples at a time in 256-bit registers:
    // the side in place of the line's output, the gains and the drives beside it. Returns how
    // many samples it took (all but an odd last one).
    VZ_WIDE int mixPairsWide(Mask4 widening, int wideningBits, Float4* line,
                             const BandSample* steps, Float4* gain, Float4* drive,
                             int frames) const;
    // The width line's places for the next piece, found during this one where its lanes
    // widen throughout and excite (frames 0: none).
    struct LookAhead {
        ModulatedAllpassLanes::Lines::ReadPoint places[ModulatedAllpassLanes::maxRunFrames];
        Float4 s{}, c{};
        Int4 writeIndex{};
        int frames = 0;
        int runBits = 0;
    };
    LookAhead ahead;
    // exciter.processRun over a run of the lanes of runBits widening, the width line's places
    // for the next piece found beside its high-pass filter; everyLane: runBits is 7.
    template <bool everyLane>
    void exciteLookingAhead(int excitingBits, const Float4* x, const Float4* drive,
                            Float4* harmonics, int frames, bool useWide, bool useWider,
                            int runBits = allBandBits);
    void excite(BandSample& step);
    void excitePiece(BandSample* steps, int frames, bool useWide, bool useWider);
};
