#pragma once

#include <array>
#include <cstdint>

#include "biquad.h"
#include "biquad_lanes.h"
#include "relaxed.h"

constexpr int meterBandCount = 32;
constexpr int meterBandsPerSample = 8;   // one group of eight bands is analysed per sample
constexpr int correlationWindowSamples = 256;

// What the audio thread measures of the engine's input and output for the editor: output
// phase correlation, output peaks and a 32-band level analysis of input and output. The
// readings are relaxed shared values (the editor's thread reads them and decays them on its
// timer); the window sums, counter and filter states belong to the audio thread.
struct MeterAnalysis {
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
    // Banks: 0 input left, 1 input right, 2 output left, 3 output right.
    std::array<std::array<Biquad, meterBandCount>, 4> analyzers{};
    // The same 128 sections for processLanes and processBlock: analyzerLanes[bank][q] holds
    // bands 4q..4q+3 of one bank as the lanes of one vector section, so four bands of a
    // bank filter one input sample together and their levels update together.
    static constexpr int bandQuads = meterBandCount / 4;
    std::array<std::array<BiquadLanes, bandQuads>, 4> analyzerLanes{};

    // Designs the filters and clears the readings.
    void setup(float sampleRate);
    // The plain form, on `analyzers`.
    void process(float inL, float inR, float outL, float outR);
    // The same readings bit for bit, on `analyzerLanes`; the engine's path. An analysis keeps
    // to one of the two, since each advances only its own sections.
    void processLanes(float inL, float inR, float outL, float outR);
    // processLanes for each sample of a block, bit for bit, on the same sections: an
    // analysis may take turns between the two. Stage by stage over the block, with the peaks
    // and the levels held by the audio thread for its length; a decayReadings() that lands
    // meanwhile may lose one decay step, which the display does not show. wideLanes: the two
    // quads of a group of bands in one 256-bit register, the four groups interleaved (the
    // same bits).
    void processBlock(const float* inL, const float* inR, const float* outL, const float* outR,
                      int frames, bool wideLanes);
    void decaySilentBlock();
    // Readings, sums, counter and filter states back to silence.
    void clearReadings();
    // The editor's timer step: levels and peaks fall back between the audio thread's updates.
    void decayReadings();

private:
    // The correlation window's sums and count, as a block holds them.
    struct Window {
        float sumLR, sumLL, sumRR;
        std::int32_t count;
        // One output sample into the window; the reading moves when the window is full.
        void follow(SharedFloat& correlation, float outL, float outR);
    };
    // Correlation window and peaks, then the group of bands this sample analyses.
    int followOutput(float outL, float outR);
    void followWindow(float outL, float outR);
    // One sample of the four banks' sections of band quad q, and the levels of its bands.
    void analyseQuad(int q, float inL, float inR, float outL, float outR);
    // processBlock's wide form, with the peaks and the window in the same pass.
    [[gnu::target("avx2")]] void processBlockWide(const float* inL, const float* inR,
                                                  const float* outL, const float* outR,
                                                  int frames);
};
