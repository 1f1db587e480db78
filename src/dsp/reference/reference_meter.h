#pragma once

#include <array>

#include "dsp/blocks/biquad.h"
#include "dsp/engine/meter_readings.h"
#include "dsp/engine/spatial_meter.h"

// MeterAnalysis written plainly, on 128 Biquad band-passes: the same readings bit for bit,
// for the reference engine. Banks: 0 input left, 1 input right, 2 output left, 3 output right.
struct ReferenceMeterAnalysis : MeterReadings {
    std::array<std::array<Biquad, meterBandCount>, 4> analyzers{};

    void setup(float sampleRate);
    void process(float inL, float inR, float outL, float outR);
    void clearReadings();
};

using ReferenceMeter = MeterHandover<ReferenceMeterAnalysis>;
