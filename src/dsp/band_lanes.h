#pragma once

#include <array>

#include "band_constants.h"
#include "band_plan.h"
#include "band_processor.h"
#include "band_step.h"
#include "biquad_lanes.h"
#include "depth_stage.h"
#include "detune_voices_lanes.h"
#include "float4.h"
#include "harmonic_exciter_lanes.h"
#include "lane_lines.h"
#include "modulated_allpass_lanes.h"
#include "recovery_stage.h"
#include "wide_lanes.h"

// The three band processors as lanes 0, 1, 2 of one vector computation (lane 3 idles), each
// lane computing exactly what BandProcessor::process computes for its band. A stage runs
// when any lane needs it, for those lanes only; the others keep their state, as the scalar
// code skips the stage for them. The targets and smoothed values stay in the three
// BandProcessors, where the parameter path and snap() find them; everything else lives
// here, copied from the BandProcessors (copyFrom) after each set-up or clear.
struct BandLanes {
    using Bands = std::array<BandProcessor, 3>;

    // Whether processBlock runs the diffuser, the depth reads, the detune voices and the
    // exciter's curve two blocks of lanes at once in 256-bit registers (the same bits either
    // way): where the processor has them, and off in tests of the other path.
    bool wideLanes = wideLanesAvailable();

    Float4 smoothing = splat(1.0f);
    Float4 exciteAmount{};
    ModulatedAllpassLanes chainA[4];
    ModulatedAllpassLanes chainB[4];
    DetuneVoicesLanes voices;

    ModulatedAllpassLanes widthLine;
    HarmonicExciterLanes exciter;
    RecoveryStage recovery;
    DepthStage depth;

    // The longest block processBlock takes.
    static constexpr int maxBlockFrames = bandPieceFrames;
    static_assert(maxBlockFrames <= HarmonicExciterLanes::maxBlockFrames &&
                  maxBlockFrames <= ModulatedAllpassLanes::maxRunFrames &&
                  maxBlockFrames <= DetuneVoicesLanes::maxRunFrames);

    using Targets = BandTargets;
    // The smoothed values, as the audio thread carries them from sample to sample.
    struct Glide {
        Float4 width, depth, spread, gravity;
    };
    using Step = BandStep;

    // Every setting and state of the three bands (under the audio handshake only).
    void copyFrom(const Bands& bands);
    // One sample of each band: lane b of the inputs and outputs is band b.
    void process(Bands& bands, Float4 inL, Float4 inR, Float4& outL, Float4& outR);
    // process for each sample of a block of at most maxBlockFrames, bit for bit, with the
    // targets and mutes read once for the block. The host writes parameters between blocks,
    // and then this is exactly what process gives sample by sample; a write from another
    // thread that lands inside a block takes effect at the next block instead, which is still
    // a clean parameter change, a few samples later. The smoothed values are held for the
    // block and written back at its end unless a snap() replaced them meanwhile.
    void processBlock(Bands& bands, const Float4* inL, const Float4* inR, Float4* outL,
                      Float4* outR, int frames);

private:
    static Targets readTargets(const Bands& bands);
    static Glide readGlide(const Bands& bands);
    // Step 1: the smoothed values move on, into the sample's step.
    void glide(const Targets& t, Glide& g, Step& step) const;
    // The plan of a piece: what the targets and the state decide, then what each sample's
    // smoothed values (step n of the piece) add.
    BandPlan startPlan(const Targets& t) const;
    static void planSample(BandPlan& plan, const Step& step, int n);
    // The parts run one after the other for a whole block, so that the long chains inside
    // one sample (divide and square root of phase recovery, the diffuser chains, the
    // exciter's exp, log1p and divide) overlap with those of the next samples.
    // Steps 6 and 7 without the exciter.
    void spread(int activeBits, Step& step);
    // Step 6 for a piece, with the chains and voices section by section where the plan has
    // the same bands spreading throughout.
    void spreadPiece(const BandPlan& plan, Step* steps, int frames);
    void excite(Step& step);
    // The exciter for a piece, its three passes over the whole piece.
    void excitePiece(Step* steps, int frames);
    // diffused: step.diffuse, up and down hold the chains' and voices' output already.
    template <bool everyLane, bool diffused = false>
    void spreadLanes(int activeBits, Mask4 spreading, int spreadBits, Step& step);
    // The diffuser chains and the voices for a block in which the lanes of spreadBits (not
    // 0) spread at every sample, section by section, into steps[n].diffuse, up and down.
    void diffuseBlock(int activeBits, int spreadBits, Step* steps, int frames);
};
