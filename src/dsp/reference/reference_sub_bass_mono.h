#pragma once

#include "dsp/blocks/biquad.h"
#include "dsp/blocks/linkwitz_riley.h"
#include "dsp/engine/spatial_controls.h"
#include "dsp/engine/sub_bass_mono.h"

// SubBassMono written plainly, on twelve Biquad sections: the same samples bit for bit, for
// the reference engine.
struct ReferenceSubBassMono : SubBassFollowers {
    LinkwitzRiley midSplit;
    LinkwitzRiley sideSplit;
    Biquad sideHighPass1;   // at the guard frequency
    Biquad sideHighPass2;
    Biquad midAllPass1;   // at the guard frequency, to keep mid and side in phase
    Biquad midAllPass2;

    // As SubBassMono's.
    void setup(SubBassControls& c, float rate);
    void clear();
    void process(SubBassControls& c, float& left, float& right);

private:
    void design(float hz);
    bool designStep(SubBassControls& c);
};
