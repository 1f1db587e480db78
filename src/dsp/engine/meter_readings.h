#pragma once

#include <array>
#include <cstdint>

#include "dsp/blocks/relaxed.h"

constexpr int meterBandCount = 32;
constexpr int meterBandsPerSample = 8;   // one group of eight bands is analysed per sample
constexpr int correlationWindowSamples = 256;
constexpr int meterGroupCount = meterBandCount / meterBandsPerSample;
// Per sample on the audio thread, the output peaks and the band levels hold with these
// decays; the editor's timer takes levels and peaks down further at each step.
constexpr float meterPeakHold = 0.999f;
constexpr float meterLevelHold = 0.96f;

// What the audio thread measures of the engine's input and output for the editor: output
// phase correlation, output peaks and a 32-band level analysis of input and output. The
// readings are relaxed shared values (the editor's thread reads them and decays them on its
// timer); the window sums and counter belong to the audio thread. The analysis filters are
// the owner's: MeterAnalysis runs them as vector lanes, the reference meter as plain sections.
struct MeterReadings {
    std::array<float, meterBandCount> bandFrequencyHz{};    // written by setup only
    std::array<SharedFloat, meterBandCount> inputLevel{};   // peak-hold with decay
    std::array<SharedFloat, meterBandCount> outputLevel{};
    SharedFloat correlation = 1.0f;   // -1..+1, smoothed over 256-sample windows
    SharedFloat peakLeft = 0.0f;      // linear output peaks
    SharedFloat peakRight = 0.0f;
    float sumLR = 0.0f;   // sums of the current correlation window
    float sumLL = 0.0f;
    float sumRR = 0.0f;
    std::int32_t windowCount = 0;
    std::int32_t analyzerCounter = 0;   // selects the band group analysed by each sample

    // The 32 centres, spaced geometrically from 30 Hz to 18 kHz.
    void setupBands();
    void decaySilentBlock();
    // The editor's timer step: levels and peaks fall back between the audio thread's updates.
    void decayReadings();

protected:
    // The correlation window's sums and count, as a chunk holds them.
    struct Window {
        float sumLR, sumLL, sumRR;
        std::int32_t count;
        // One output sample into the window; the reading moves when the window is full.
        void follow(SharedFloat& correlation, float outL, float outR);
    };

    // Readings, sums and counter back to silence.
    void clearValues();
    // Correlation window and peaks, then the group of bands this sample analyses.
    int followOutput(float outL, float outR);
    void followWindow(float outL, float outR);
};
