#pragma once

#include "dsp/engine/meter_analysis.h"
#include "dsp/spatial_field.h"

// What the editor shows of an engine: the audio thread's analysis and the particle field
// that follows it, two separate parts under one name. The analysis's process forms,
// decaySilentBlock and resetForSilence run on the audio thread; animate runs on the
// editor's thread, which also reads correlation, peaks, levels and particles.
template <typename Analysis>
struct MeterWithField : Analysis, SpatialField {
    void setup(float sampleRate) {
        Analysis::setup(sampleRate);
        scatter();
    }
    // The analysis back to silence and the particles scattered afresh.
    void resetForSilence() {
        Analysis::clearReadings();
        scatter();
    }
    // The editor's timer: the readings decay, then the particles move over the levels.
    void animate() {
        Analysis::decayReadings();
        SpatialField::animate(Analysis::inputLevel, Analysis::outputLevel);
    }
};

// The shipped engine's meter.
using SpatialMeter = MeterWithField<MeterAnalysis>;
