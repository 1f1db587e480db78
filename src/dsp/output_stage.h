#pragma once

#include "relaxed.h"

// Master gain on the processed signal, blended with the untouched input. Bypass is read by
// the engine, which then does not call mix() at all.
struct OutputStage {
    SharedFloat dryWet = 1.0f;     // 1 = only the processed signal
    SharedFloat masterDb = 0.0f;   // -12..+12
    SharedFlag bypass = 0;
    // Smoothed values and the cached gain; snap() may write them from another thread.
    SharedFloat dryWetNow = 1.0f;
    SharedFloat gainNow = 1.0f;
    SharedFloat lastDb = 0.0f;
    SharedFloat lastGain = 1.0f;
    float outputSmoothing = 1.0f;  // 4 ms, set by the engine's prepare

    void snap();
    void mix(float wetL, float wetR, float dryL, float dryR, float& outL, float& outR);
    // mix for each sample of a block (the outputs may be the wet buffers), with the targets
    // read once for the block; the smoothed values are held for the block and written back
    // unless snap() replaced them meanwhile.
    void mixBlock(const float* wetL, const float* wetR, const float* dryL, const float* dryR,
                  float* outL, float* outR, int frames);

private:
    float gainTarget();
};

float dbToGain(float db);
