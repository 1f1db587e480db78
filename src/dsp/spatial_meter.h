#pragma once

#include "meter_analysis.h"
#include "spatial_field.h"

// What the editor shows of the engine: the audio thread's analysis and the particle field
// that follows it, two separate parts under one name. process, processLanes, processBlock,
// decaySilentBlock and resetForSilence run on the audio thread; animate runs on the
// editor's thread, which also reads correlation, peaks, levels and particles.
struct SpatialMeter : MeterAnalysis, SpatialField {
    void setup(float sampleRate);
    // The analysis back to silence and the particles scattered afresh.
    void resetForSilence();
    // The editor's timer: the readings decay, then the particles move over the levels.
    void animate();
};
