#pragma once

#include <array>

#include "dsp/band/band_plan.h"
#include "dsp/band/band_sample.h"
#include "dsp/band/band_stage.h"
#include "dsp/band/depth_stage.h"
#include "dsp/lanes/float4.h"
#include "dsp/band/recovery_stage.h"
#include "dsp/engine/spatial_controls.h"
#include "dsp/band/spread_stage.h"
#include "dsp/wide/cpu_features.h"
#include "dsp/band/widen_stage.h"

// The three bands as lanes 0, 1, 2 of one vector computation (lane 3 idles), each lane
// computing exactly what BandProcessor::process computes for its band. Each stage of
// the path is its own type with its step (one sample) and its run (a piece, by the plan):
// recovery (steps 2 to 5), spread (6), widen (7) and depth (8 to 11); this type glides the
// smoothed values (step 1), plans the piece and runs the stages in turn. A stage runs when
// any lane needs it, for those lanes only; the others keep their state, as the scalar code
// skips the stage for them. The targets and smoothed values are the bands' controls, where the
// parameter path and snap() find them; every setting and state of the signal path lives here,
// set up from each band's design.
struct BandLanes {
    using Bands = std::array<BandControls, 3>;

    // Whether processPiece runs the diffuser, the depth reads, the detune voices and the
    // exciter's curve two blocks of lanes at once in 256-bit registers (the same bits either
    // way): where the processor has them, and off in tests of the other path.
    bool useWide = cpuHasAvx2();
    // Whether those forms that have a 512-bit form run it instead (the same bits again):
    // where the processor and the operating system have them, and off in tests of the others.
    bool useWider = cpuHasAvx512();

    Float4 smoothing = splat(1.0f);

    // The stages in signal order (band_stage.h lists what a new one touches).
    RecoveryStage recovery;
    SpreadStage spread;
    WidenStage widen;
    DepthStage depth;
    static_assert(FirstBandStage<RecoveryStage> && BandStage<RecoveryStage>);
    static_assert(MiddleBandStage<SpreadStage> && BandStage<SpreadStage>);
    static_assert(MiddleBandStage<WidenStage> && BandStage<WidenStage>);
    static_assert(LastBandStage<DepthStage> && BandStage<DepthStage>);

    // The longest piece processPiece takes.
    static constexpr int maxPieceFrames = bandPieceFrames;
    // The stages run one after the other over a whole piece, so that the long chains inside
    // one sample (divide and square root of phase recovery, the diffuser chains, the
    // exciter's exp, log1p and divide) overlap with those of the next samples.
    static_assert(maxPieceFrames <= HarmonicExciterLanes::maxPieceFrames &&
                  maxPieceFrames <= ModulatedAllpassLanes::maxRunFrames &&
                  maxPieceFrames <= DetuneVoicesLanes::maxRunFrames);

    using Targets = BandTargets;
    // The smoothed values, as the audio thread carries them from sample to sample.
    struct Glide {
        Float4 width, depth, spread, gravity;
    };
    using Sample = BandSample;

    // Every setting of the three bands for a rate, then clear() (under the audio handshake
    // only).
    void setup(float rate);
    // Every state back to silence (under the audio handshake, or on the audio thread).
    void clear();
    // One sample of each band: lane b of the inputs and outputs is band b.
    void processSample(Bands& bands, Float4 inL, Float4 inR, Float4& outL, Float4& outR);
    // processSample for each sample of a piece of at most maxPieceFrames, bit for bit, with the
    // targets and mutes read once for the piece. The host writes parameters between blocks,
    // and then this is exactly what processSample gives sample by sample; a write from another
    // thread that lands inside a piece takes effect at the next piece instead, which is still
    // a clean parameter change, a few samples later. The smoothed values are held for the
    // piece and written back at its end unless a snap() replaced them meanwhile.
    void processPiece(Bands& bands, const Float4* inL, const Float4* inR, Float4* outL,
                      Float4* outR, int frames);

private:
    static Targets readTargets(const Bands& bands);
    static Glide readGlide(const Bands& bands);
    // Step 1: the smoothed values move on, into the sample's step.
    void glide(const Targets& t, Glide& g, Sample& step) const;
    // The plan of a piece: what the targets and the state decide, then what each sample's
    // smoothed values (step n of the piece) add.
    BandPlan startPlan(const Targets& t) const;
    static void planSample(BandPlan& plan, const Sample& step, int n);
};
