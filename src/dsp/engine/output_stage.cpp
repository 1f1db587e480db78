/*
 * Smooths the master gain and the dry/wet share, then blends the processed signal with the
 * untouched input. mix loads and stores the shared smoothed values at every sample, while mixChunk
 * takes the same steps on local copies and stores the end values after its loop.
 */
#include "dsp/engine/output_stage.h"

#include <bit>
#include <cstdint>

#include "dsp/lanes/settled_glide.h"

void OutputStage::mix(OutputControls& c, float wetL, float wetR, float dryL, float dryR,
                      float& outL, float& outR) {
    const float target = c.gainTarget();
    float g = c.gainNow.load();
    float mixNow = c.dryWetNow.load();
    // The step comes before the blend, so this sample already uses the moved values. With a gain
    // of 2 and a mix of 0.25, wet 0.4 and dry 0.8 give 0.2 + 0.6 = 0.8.
    g = glideStep(g, target, outputSmoothing);
    mixNow = glideStep(mixNow, c.dryWet.load(), outputSmoothing);
    c.gainNow = g;
    c.dryWetNow = mixNow;

    // The master gain applies to the processed part only; the dry part is the input as is.
    outL = g * wetL * mixNow + (1.0f - mixNow) * dryL;
    outR = g * wetR * mixNow + (1.0f - mixNow) * dryR;
}

void OutputStage::mixChunk(OutputControls& c, const float* wetL, const float* wetR,
                           const float* dryL, const float* dryR, float* outL, float* outR,
                           int frames) {
    const float target = c.gainTarget();
    const float mixTarget = c.dryWet.load();
    const float gainFrom = c.gainNow.load();
    const float mixFrom = c.dryWetNow.load();
    float g = gainFrom;
    float mixNow = mixFrom;
    if (settled(g, target, outputSmoothing) && settled(mixNow, mixTarget, outputSmoothing)) {
        for (int n = 0; n < frames; ++n) {
            outL[n] = g * wetL[n] * mixNow + (1.0f - mixNow) * dryL[n];
            outR[n] = g * wetR[n] * mixNow + (1.0f - mixNow) * dryR[n];
        }
        return;
    }
    for (int n = 0; n < frames; ++n) {
        g = glideStep(g, target, outputSmoothing);
        mixNow = glideStep(mixNow, mixTarget, outputSmoothing);
        outL[n] = g * wetL[n] * mixNow + (1.0f - mixNow) * dryL[n];
        outR[n] = g * wetR[n] * mixNow + (1.0f - mixNow) * dryR[n];
    }
    // Compared as bits because a NaN never equals itself under ==, which would skip the
    // write-back. If either value was replaced during the chunk, neither is stored.
    if (std::bit_cast<std::uint32_t>(c.gainNow.load()) == std::bit_cast<std::uint32_t>(gainFrom) &&
        std::bit_cast<std::uint32_t>(c.dryWetNow.load()) == std::bit_cast<std::uint32_t>(mixFrom)) {
        c.gainNow = g;
        c.dryWetNow = mixNow;
    }
}
