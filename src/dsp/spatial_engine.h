#pragma once

#include <array>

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

    // The audio thread, once per stereo sample.
    void processSample(float inL, float inR, float& outL, float& outR);
};
