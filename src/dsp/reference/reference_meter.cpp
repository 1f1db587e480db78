/*
 * Measures input and output levels per frequency band with four banks of band-pass filters,
 * running one group of bands per sample to spread the work. The group comes from followOutput, and
 * the readings persist until clearReadings.
 */
#include "dsp/reference/reference_meter.h"

#include <algorithm>
#include <cmath>

void ReferenceMeterAnalysis::setup(float sampleRate) {
    setupBands();
    for (auto& bank : analyzers) {
        for (int i = 0; i < meterBandCount; ++i) {
            designBandPass(bank[i], bandFrequencyHz[i], sampleRate);
        }
    }
    clearReadings();
}

void ReferenceMeterAnalysis::process(float inL, float inR, float outL, float outR) {
    const int first = meterBandsPerSample * followOutput(outL, outR);
    auto& inLeft = analyzers[0];
    auto& inRight = analyzers[1];
    auto& outLeft = analyzers[2];
    auto& outRight = analyzers[3];
    // Sections outside the group do not advance, so a section's state moves on only in its group's
    // turns.
    for (int b = first; b < first + meterBandsPerSample; ++b) {
        const float vL = inLeft[b].process(inL);
        const float vR = inRight[b].process(inR);
        const float wL = outLeft[b].process(outL);
        const float wR = outRight[b].process(outR);
        // The level decays by meterLevelHold unless the new value is higher: 0.6 left and -0.2
        // right give 0.4. A NaN as the second argument loses the comparison, so the decayed level
        // stays.
        inputLevel[b] =
            std::max(inputLevel[b].load() * meterLevelHold, (std::fabs(vL) + std::fabs(vR)) * 0.5f);
        outputLevel[b] = std::max(outputLevel[b].load() * meterLevelHold,
                                  (std::fabs(wL) + std::fabs(wR)) * 0.5f);
    }
}

void ReferenceMeterAnalysis::clearReadings() {
    clearValues();
    for (auto& bank : analyzers) {
        for (Biquad& section : bank) {
            section.clear();
        }
    }
}
