#pragma once

#include "dsp/band/band_design.h"
#include "dsp/band/band_plan.h"
#include "dsp/band/band_sample.h"
#include "dsp/lanes/detune_voices_lanes.h"
#include "dsp/lanes/float4.h"
#include "dsp/lanes/modulated_allpass_lanes.h"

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
    void step(int activeBits, BandSample& s);
    // Each sample of a piece, the chains and voices section by section over the whole piece
    // where the plan has the same bands spreading throughout.
    void run(const BandPlan& plan, BandSample* steps, int frames, bool useWide);

private:
    // The mix's factors for a spread value.
    struct Factors {
        Float4 sideVoices, sideDiffuse, midVoices, midDry;
    };
    // What the chains and the voices give one sample, and a piece of them.
    struct Diffused {
        Float4 diffuse, up, down;
    };
    struct DiffusedPiece {
        // Chain A's signal beside chain B's, four floats each per sample.
        alignas(32) Float4 chains[2 * bandPieceFrames];
        Float4 up[bandPieceFrames];
        Float4 down[bandPieceFrames];

        Diffused at(int n) const {
            return {(chains[2 * n] - chains[2 * n + 1]) * 0.5f, up[n], down[n]};
        }
    };
    static Factors spreadFactors(Float4 spread);
    // given: the chains' and voices' output for the sample, where diffused.
    template <bool everyLane, bool diffused = false>
    void stepLanes(int activeBits, Mask4 spreading, int spreadBits, BandSample& step,
                   const Diffused& given);
    // The mix of the spreading lanes' mid and side with the voices and the diffused side.
    template <bool everyLane>
    static void mix(Mask4 spreading, const Factors& f, Float4 up, Float4 down, Float4 diffuse,
                    Float4& mid, Float4& side);
    // stepLanes<everyLane, true> with the factors given.
    template <bool everyLane>
    static void mixDiffused(Mask4 spreading, const Factors& f, const Diffused& given,
                            BandSample& step);
    // The diffuser chains and the voices for a piece in which the lanes of spreadBits (not
    // 0) spread at every sample, section by section, into piece.
    void diffusePiece(int activeBits, int spreadBits, const BandSample* steps, int frames,
                      bool useWide, bool wider, DiffusedPiece& piece);
    // The chains' part of diffusePiece: in 128-bit registers, or in 256-bit ones, both chains
    // in one register (wider: the places of all four pairs in one round).
    void diffuseNarrow(const Float4* mid, int frames, int spreadBits, DiffusedPiece& piece);
    void diffuseWide(int frames, int spreadBits, bool wider, DiffusedPiece& piece);
};
