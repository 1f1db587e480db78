#pragma once

#include "dsp/blocks/biquad.h"
#include "dsp/blocks/setup_math.h"

// A fourth-order Linkwitz-Riley split: two Butterworth low-passes and two high-passes in
// series at one frequency, both fed the same input sample.
struct LinkwitzRiley {
    Biquad lowPass1;
    Biquad lowPass2;
    Biquad highPass1;
    Biquad highPass2;

    void design(float hz, float rate) {
        designLowPass(lowPass1, hz, butterworthQ, rate);
        lowPass2.takeDesign(lowPass1);
        designHighPass(highPass1, hz, butterworthQ, rate);
        highPass2.takeDesign(highPass1);
    }
    // Another set's design; the states stay.
    void takeDesign(const LinkwitzRiley& from) {
        lowPass1.takeDesign(from.lowPass1);
        lowPass2.takeDesign(from.lowPass2);
        highPass1.takeDesign(from.highPass1);
        highPass2.takeDesign(from.highPass2);
    }
    void clear() {
        lowPass1.clear();
        lowPass2.clear();
        highPass1.clear();
        highPass2.clear();
    }
    void process(float x, float& low, float& high) {
        low = lowPass2.process(lowPass1.process(x));
        high = highPass2.process(highPass1.process(x));
    }
};
