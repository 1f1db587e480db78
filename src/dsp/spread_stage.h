#pragma once

#include "band_design.h"
#include "band_plan.h"
#include "band_step.h"
#include "detune_voices_lanes.h"
#include "float4.h"
#include "modulated_allpass_lanes.h"

// Step 6 of the three band lanes: mono spread, a decorrelated side grown from the mid
// through two diffuser chains and the detuned voices, lane b computing what
// BandProcessor::process computes for band b.
struct SpreadStage {
    ModulatedAllpassLanes chainA[4];
    ModulatedAllpassLanes chainB[4];
    DetuneVoicesLanes voices;

    // Band b's settings, from its design; the states start afresh at clear().
    void setupLane(int b, const BandDesign& design);
    void clear();
    // One sample of the bands in activeBits.
    void step(int activeBits, BandStep& s);
    // Each sample of a piece, the chains and voices section by section over the whole piece
    // where the plan has the same bands spreading throughout.
    void run(const BandPlan& plan, BandStep* steps, int frames, bool wideLanes);

private:
    // The mix's factors for a spread value.
    struct Factors {
        Float4 sideVoices, sideDiffuse, midVoices, midDry;
    };
    static Factors spreadFactors(Float4 spread);
    // diffused: step.diffuse, up and down hold the chains' and voices' output already.
    template <bool everyLane, bool diffused = false>
    void stepLanes(int activeBits, Mask4 spreading, int spreadBits, BandStep& step);
    // The mix of the spreading lanes' mid and side with the voices and the diffused side.
    template <bool everyLane>
    static void mix(Mask4 spreading, const Factors& f, Float4 up, Float4 down, Float4 diffuse,
                    Float4& mid, Float4& side);
    // stepLanes<everyLane, true> with the factors given.
    template <bool everyLane>
    static void mixDiffused(Mask4 spreading, const Factors& f, BandStep& step);
    // The diffuser chains and the voices for a block in which the lanes of spreadBits (not
    // 0) spread at every sample, section by section, into steps[n].diffuse, up and down.
    void diffuseBlock(int activeBits, int spreadBits, BandStep* steps, int frames, bool wideLanes);
    // The chains' part of diffuseBlock, into steps[n].diffuse: in 128-bit registers (a and b
    // take the chains' signals) or in 256-bit ones, both chains in one register.
    void diffuseNarrow(const Float4* mid, Float4* a, Float4* b, BandStep* steps, int frames,
                       int spreadBits);
    void diffuseWide(const Float4* mid, BandStep* steps, int frames, int spreadBits);
};
