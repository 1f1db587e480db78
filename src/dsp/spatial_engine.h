#pragma once

#include "band_lanes.h"
#include "crossover_bank.h"
#include "engine_settings.h"
#include "output_stage.h"
#include "spatial_controls.h"
#include "spatial_meter.h"
#include "sub_bass_mono.h"

// The signal path the plug-in runs: crossover, the three bands as vector lanes, sub-bass mono,
// output stage and meter, at the targets of its controls. Large (the bands carry their delay
// lines): keep it on the heap. A fresh engine must be prepared before it processes.
struct SpatialEngine : ControlledEngine {
    CrossoverBank crossover;
    BandLanes bandLanes;
    SubBassMono subMono;
    SpatialMeter meter;
    OutputStage output;

    // Called under the audio handshake only (no audio thread inside processSample).
    void prepare(float sampleRate);
    void reset();

    // The audio thread, once per stereo sample. An input sample that is not finite is taken
    // as silence, here and in processBlock.
    void processSample(float inL, float inR, float& outL, float& outR);
    // The audio thread, once per host block: processSample for each sample, bit for bit,
    // computed stage by stage over pieces of the block. Targets, switches (bypass, mutes,
    // solos, sub-bass mono) and coefficients are read once per piece: the host writes
    // parameters between blocks, and a write from another thread that lands inside one
    // takes effect from the next piece, a clean change a few samples later. The buffers may
    // be the same (in place). It shares processSample's states, so the two may take turns.
    // It ends with recoverFromRunaway over the block.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, int frames);
    // The end of a block that processSample wrote sample by sample: when any of its output
    // samples is not finite or beyond +120 dBFS (finite input so large that a filter
    // overflowed or rings out far above any signal), the block becomes silence and the
    // engine and meter clear their states, so the next block starts clean. True when it did.
    bool recoverFromRunaway(float* outL, float* outR, int frames);

private:
    void processPiece(const float* inL, const float* inR, float* outL, float* outR, int frames);
};
