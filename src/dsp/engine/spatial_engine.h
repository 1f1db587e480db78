#pragma once

#include "dsp/band/band_lanes.h"
#include "dsp/engine/crossover_bank.h"
#include "dsp/engine/engine_settings.h"
#include "dsp/engine/output_stage.h"
#include "dsp/engine/spatial_controls.h"
#include "dsp/engine/spatial_meter.h"
#include "dsp/engine/sub_bass_mono.h"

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
    // computed stage by stage over pieces of the block. Bypass and the output's gain and mix
    // are read once per chunk of up to chunkFrames; the bands' targets, switches (mutes,
    // solos, sub-bass mono) and coefficients once per piece of the band lanes: the host
    // writes parameters between blocks, and a write from another thread that lands inside
    // one takes effect from the next piece or chunk, a clean change a few samples later. The
    // buffers may be the same (in place). It shares processSample's states, so the two may
    // take turns. It ends with recoverFromRunaway over the block.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, int frames);
    // The end of a block that processSample wrote sample by sample: when any of its output
    // samples is not finite or beyond +120 dBFS (finite input so large that a filter
    // overflowed or rings out far above any signal), the block becomes silence and the
    // engine and meter clear their states, so the next block starts clean. True when it did.
    bool recoverFromRunaway(float* outL, float* outR, int frames);

    // The most frames the meter and the output stage take at once: the meter's set-up per
    // call costs about as much as 64 of its samples, so it runs over whole chunks rather
    // than over the pieces of the band lanes.
    static constexpr int chunkFrames = 512;

private:
    // One chunk's dry input (finite) and wet output, kept apart from the host's buffers,
    // which may be the same (in place, or one output buffer for both channels).
    struct ChunkBuffers {
        float dryL[chunkFrames], dryR[chunkFrames], wetL[chunkFrames], wetR[chunkFrames];
    };
    ChunkBuffers chunk;

    void processChunk(const float* inL, const float* inR, float* outL, float* outR, int frames);
    // The band lanes' piece of the chunk's dry samples into its wet buffers, before the
    // output stage.
    void processPiece(int start, int frames);
};
