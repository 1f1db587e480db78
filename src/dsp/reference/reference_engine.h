#pragma once

#include <array>

#include "dsp/engine/engine_settings.h"
#include "dsp/engine/output_stage.h"
#include "dsp/reference/band_processor.h"
#include "dsp/reference/reference_crossover.h"
#include "dsp/reference/reference_meter.h"
#include "dsp/reference/reference_sub_bass_mono.h"
#include "dsp/engine/spatial_controls.h"

// SpatialEngine's signal path written block by block with each block's plain scalar
// process: the readable form, which the tests and the engine check compare the shipped
// engine with. Fed the same controls, its samples and meter readings are bit for
// bit those of SpatialEngine. Large: keep it on the heap, and prepare it before it processes.
struct ReferenceEngine : ControlledEngine {
    ReferenceCrossover crossover;
    std::array<BandProcessor, 3> bands;
    ReferenceSubBassMono subMono;
    ReferenceMeter meter;
    OutputStage output;

    // As SpatialEngine's.
    void prepare(float sampleRate);
    void reset();
    void processSample(float inL, float inR, float& outL, float& outR);
    bool recoverFromRunaway(float* outL, float* outR, int frames);
};
