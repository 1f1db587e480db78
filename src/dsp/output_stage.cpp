/*
 * Blends the processed signal, scaled by the master gain, with the dry input while gain and blend
 * glide towards their settings. The per-sample and per-block forms share the smoothed values and
 * the cached dB-to-gain pair, so they continue from each other. A snap skips the glide by placing
 * the smoothed values on their targets.
 */
#include "output_stage.h"

#include <bit>
#include <cstdint>

#include "settled_glide.h"
#include "setup_math.h"

// Amplitude decibels: 20 dB is a factor of 10, so -20 gives about 0.1.
float dbToGain(float db) { return setupPow(10.0f, db / 20.0f); }

// Refreshes the cached pair too, so the next gainTarget() needs no power function unless masterDb
// moves again.
void OutputStage::snap() {
    const float db = masterDb.load();
    const float g = dbToGain(db);
    lastDb = db;
    lastGain = g;
    gainNow = g;
    dryWetNow = dryWet.load();
}

float OutputStage::gainTarget() {
    // The power function runs only when the target moves (a NaN always differs).
    const float db = masterDb.load();
    float target = lastGain.load();
    if (db != lastDb.load()) {
        target = dbToGain(db);
        lastDb = db;
        lastGain = target;
    }
    return target;
}

void OutputStage::mix(float wetL, float wetR, float dryL, float dryR, float& outL, float& outR) {
    const float target = gainTarget();
    float g = gainNow.load();
    float mixNow = dryWetNow.load();
    // Steps before use: from 1 towards 0.5 with a factor of 0.1, this sample already gets 0.95.
    g += (target - g) * outputSmoothing;
    mixNow += (dryWet.load() - mixNow) * outputSmoothing;
    gainNow = g;
    dryWetNow = mixNow;

    // The master gain applies to the processed part only; the dry part is the input as is.
    outL = g * wetL * mixNow + (1.0f - mixNow) * dryL;
    outR = g * wetR * mixNow + (1.0f - mixNow) * dryR;
}

void OutputStage::mixBlock(const float* wetL, const float* wetR, const float* dryL,
                           const float* dryR, float* outL, float* outR, int frames) {
    const float target = gainTarget();
    const float mixTarget = dryWet.load();
    const float gainFrom = gainNow.load();
    const float mixFrom = dryWetNow.load();
    float g = gainFrom;
    float mixNow = mixFrom;
    // Both values must be settled, as the loop below moves them together; nothing has changed
    // then, so nothing is written back.
    if (settled(g, target, outputSmoothing) && settled(mixNow, mixTarget, outputSmoothing)) {
        for (int n = 0; n < frames; ++n) {
            outL[n] = g * wetL[n] * mixNow + (1.0f - mixNow) * dryL[n];
            outR[n] = g * wetR[n] * mixNow + (1.0f - mixNow) * dryR[n];
        }
        return;
    }
    for (int n = 0; n < frames; ++n) {
        g += (target - g) * outputSmoothing;
        mixNow += (mixTarget - mixNow) * outputSmoothing;
        // Left is stored before right is read, so outL may be wetL but not wetR or dryR.
        outL[n] = g * wetL[n] * mixNow + (1.0f - mixNow) * dryL[n];
        outR[n] = g * wetR[n] * mixNow + (1.0f - mixNow) * dryR[n];
    }
    // If either value changed during the block, both results are dropped and the next block starts
    // from the stored ones.
    if (std::bit_cast<std::uint32_t>(gainNow.load()) == std::bit_cast<std::uint32_t>(gainFrom) &&
        std::bit_cast<std::uint32_t>(dryWetNow.load()) == std::bit_cast<std::uint32_t>(mixFrom)) {
        gainNow = g;
        dryWetNow = mixNow;
    }
}
