#pragma once

#include <array>

#include "dsp/lanes/biquad_lanes.h"
#include "dsp/engine/meter_readings.h"
#include "dsp/wide/wide_target.h"

// The 32 band-pass analysers of MeterAnalysis as vector lanes: analyzerLanes[bank][q] holds
// bands 4q..4q+3 of one bank as the lanes of one vector section, so four bands of a bank
// filter one input sample together and their levels update together. Banks: 0 input left,
// 1 input right, 2 output left, 3 output right.
struct MeterAnalysis : MeterReadings {
    static constexpr int bandQuads = meterBandCount / 4;
    std::array<std::array<BiquadLanes, bandQuads>, 4> analyzerLanes{};

    // Designs the filters and clears the readings.
    void setup(float sampleRate);
    // One sample of the engine's input and output.
    void processSample(float inL, float inR, float outL, float outR);
    // processSample for each sample of a chunk, bit for bit, on the same sections: an
    // analysis may take turns between the two. Stage by stage over the chunk, with the peaks
    // and the levels held by the audio thread for its length; a decayReadings() that lands
    // meanwhile may lose one decay step, which the display does not show. useWide: the two
    // quads of a group of bands in one 256-bit register, the four groups interleaved (the
    // same bits); with useWider as well, the groups' quads of both channels of a side in one
    // 512-bit register.
    void processChunk(const float* inL, const float* inR, const float* outL, const float* outR,
                      int frames, bool useWide, bool useWider);
    // Readings, sums, counter and filter states back to silence.
    void clearReadings();

private:
    // One sample of the four banks' sections of band quad q, and the levels of its bands.
    void analyseQuad(int q, float inL, float inR, float outL, float outR);
    // processChunk's wide form, with the peaks and the window in the same pass.
    VZ_WIDE void processChunkWide(const float* inL, const float* inR, const float* outL,
                                  const float* outR, int frames);
    // processChunkWide with the left and right sections of a bank side by side.
    VZ_WIDER void processChunkWider(const float* inL, const float* inR, const float* outL,
                                    const float* outR, int frames);
};
