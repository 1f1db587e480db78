#pragma once

#include <array>

#include "band_lanes.h"
#include "band_processor.h"
#include "crossover_bank.h"
#include "engine_settings.h"
#include "output_stage.h"
#include "relaxed.h"
#include "spatial_meter.h"
#include "sub_bass_mono.h"

// The per-sample signal path: crossover, three band processors, sub-bass mono, output
// stage and meter. Large (the bands carry their delay lines): keep it on the heap.
// A fresh engine must be prepared before it processes.
struct SpatialEngine {
    static constexpr float bandCentreHz[3] = {120.0f, 1200.0f, 7500.0f};

    CrossoverBank crossover;
    std::array<BandProcessor, 3> bands;
    // What processSample runs for the bands: their state as vector lanes, taken from `bands`
    // by prepare and reset (and to be taken again after setting up or clearing a band
    // directly). processSampleReference runs `bands` themselves.
    BandLanes bandLanes;
    SubBassMono subMono;
    SpatialMeter meter;
    OutputStage output;
    SharedFloat engineSampleRate = 44100.0f;

    // Called under the audio handshake only (no audio thread inside processSample).
    void prepare(float sampleRate);
    void reset();

    // Called from the parameter path while audio may run.
    void snapSmoothing();
    void setCrossover(float lowHz, float highHz) { crossover.setFrequencies(lowHz, highHz); }
    void captureSettings(EngineSettings& s) const;
    void applySettings(const EngineSettings& s);

    // The audio thread, once per stereo sample. An input sample that is not finite is taken
    // as silence, here and in the two forms below.
    void processSample(float inL, float inR, float& outL, float& outR);
    // The audio thread, once per host block: processSample for each sample, bit for bit,
    // computed stage by stage over pieces of the block. Targets, switches (bypass, mutes,
    // solos, sub-bass mono) and coefficients are read once per piece: the host writes
    // parameters between blocks, and a write from another thread that lands inside one
    // takes effect from the next piece, a clean change a few samples later. The buffers may
    // be the same (in place). It shares processSample's states, so the two may take turns.
    // It ends with recoverFromRunaway over the block.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, int frames);
    // The end of a block that processSample or processSampleReference wrote sample by
    // sample: when any of its output samples is not finite or beyond +120 dBFS (finite
    // input so large that a filter overflowed or rings out far above any signal), the block
    // becomes silence and the engine and meter clear their states, so the next block starts
    // clean. True when it did.
    bool recoverFromRunaway(float* outL, float* outR, int frames);
    // The same path written block by block with each block's plain scalar process. The
    // samples, meter readings and particles are bit for bit those of processSample, which
    // runs the blocks' vector forms; this one is the readable form and what tests compare.
    // An engine keeps to one of the two, since each advances only its own copy of the states.
    void processSampleReference(float inL, float inR, float& outL, float& outR);

private:
    void processPiece(const float* inL, const float* inR, float* outL, float* outR, int frames);
};
