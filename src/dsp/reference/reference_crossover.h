#pragma once

#include "dsp/blocks/biquad.h"
#include "dsp/engine/crossover_bank.h"
#include "dsp/blocks/frequency_glide.h"
#include "dsp/blocks/linkwitz_riley.h"
#include "dsp/engine/spatial_controls.h"

// CrossoverBank's split written plainly, on twenty Biquad sections: the same bands bit for
// bit, for the reference engine.
struct ReferenceCrossover {
    LinkwitzRiley lowSplitLeft;
    LinkwitzRiley lowSplitRight;
    LinkwitzRiley highSplitLeft;
    LinkwitzRiley highSplitRight;
    Biquad lowAllPass[4];   // left 1, left 2, right 1, right 2
    SharedFloat sampleRate = 44100.0f;
    FrequencyGlide glide;   // the low and high crossover the sections are designed at

    // As CrossoverBank's.
    void setSampleRate(CrossoverControls& c, float rate);
    void clear();
    BandSplit split(CrossoverControls& c, float inL, float inR);

private:
    void design(float lowHz, float highHz);
    bool designStep(CrossoverControls& c);
};
