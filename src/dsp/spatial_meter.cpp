/*
 * Runs the analysis step first, then the particle step, on setup, silence and animation.
 */
#include "spatial_meter.h"

void SpatialMeter::setup(float sampleRate) {
    MeterAnalysis::setup(sampleRate);
    scatter();
}

void SpatialMeter::resetForSilence() {
    clearReadings();
    scatter();
}

void SpatialMeter::animate() {
    decayReadings();
    SpatialField::animate(inputLevel, outputLevel);
}
