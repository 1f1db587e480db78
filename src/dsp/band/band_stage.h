#pragma once

#include <concepts>

#include "dsp/band/band_design.h"
#include "dsp/band/band_plan.h"
#include "dsp/band/band_sample.h"
#include "dsp/lanes/float4.h"

// What a stage of the three band lanes is: each lane b computes what the reference's
// BandProcessor::process computes for band b in the stage's numbered steps. A stage is set
// up lane by lane from each band's design and cleared as a whole; it has a step, for one
// sample, and a run, for a piece of at most bandPieceFrames samples as the plan allows, with
// the 256-bit forms where useWide. The first stage takes the bands' inputs into the
// BandSample, the middle ones work on it in place, the last one gives the bands' outputs.
//
// Adding a stage touches these places, in this order:
//  1. voicing: its numbers in band_constants.h (bandVoicing, or a column of bandConstantTable
//     where the bands differ);
//  2. design: what it is set up with at a rate, in BandDesign and designBand (band_design.h);
//  3. the reference: its numbered step in reference/band_processor.cpp, in plain scalar code;
//  4. plan: the BandPlan fields that choose its whole-piece forms, set by
//     BandLanes::startPlan and planSample;
//  5. stage file: band/x_stage.h and .cpp with the one-sample and piece forms; its 256-bit
//     forms are members whose names end in Wide and carry VZ_WIDE, in that file while short,
//     else in wide/x_stage_wide.cpp (as the depth stage's); each .cpp listed in
//     src/dsp/CMakeLists.txt;
//  6. band driver: a member of BandLanes (band_lanes.h) in signal order, with its setupLane,
//     clear, step (processSample) and run (processPiece) calls, and the static_assert
//     beside the members;
//  7. a test scenario: a case of tests/dsp/vector_paths_test.cpp that runs the stage against
//     the reference in both vector widths, and its sound in tests/dsp/band_processor_test.cpp.

template <typename S>
concept BandStageSetup = requires(S s, int b, const BandDesign& design) {
    { s.setupLane(b, design) } -> std::same_as<void>;
    { s.clear() } -> std::same_as<void>;
};

// The first stage: the bands' left and right inputs into the sample.
template <typename S>
concept FirstBandStage = requires(S s, const BandPlan& plan, const BandTargets& t, Float4 in,
                                  const Float4* inPiece, BandSample& sample, BandSample* piece,
                                  int frames, bool useWide) {
    s.step(t, in, in, sample);
    s.run(plan, t, inPiece, inPiece, piece, frames, useWide);
};

// A middle stage: the sample in place, for the bands not muted (activeBits).
template <typename S>
concept MiddleBandStage = requires(S s, const BandPlan& plan, int activeBits, BandSample& sample,
                                   BandSample* piece, int frames, bool useWide) {
    s.step(activeBits, sample);
    s.run(plan, piece, frames, useWide);
};

// The last stage: the sample out as the bands' left and right outputs.
template <typename S>
concept LastBandStage = requires(S s, const BandPlan& plan, int activeBits,
                                 const BandSample& sample, const BandSample* piece, Float4& out,
                                 Float4* outPiece, int frames, bool useWide) {
    s.step(activeBits, sample, out, out);
    s.run(plan, piece, outPiece, outPiece, frames, useWide);
};

template <typename S>
concept BandStage =
    BandStageSetup<S> && (FirstBandStage<S> || MiddleBandStage<S> || LastBandStage<S>);
