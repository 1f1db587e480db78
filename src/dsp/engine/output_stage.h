#pragma once

#include "dsp/engine/spatial_controls.h"

// Master gain on the processed signal, blended with the untouched input, at the output
// controls' targets. Bypass is read by the engine, which then does not call mix() at all.
struct OutputStage {
    float outputSmoothing = 1.0f;  // 4 ms, set by the engine's prepare

    void mix(OutputControls& c, float wetL, float wetR, float dryL, float dryR, float& outL,
             float& outR);
    // mix for each sample of a chunk (the outputs may be the wet buffers), with the targets
    // read once for the chunk; the smoothed values are held for the chunk and written back
    // unless snap() replaced them meanwhile.
    void mixChunk(OutputControls& c, const float* wetL, const float* wetR, const float* dryL,
                  const float* dryR, float* outL, float* outR, int frames);
};
