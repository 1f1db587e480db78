/*
 * Splits a stereo sample into low, mid and high bands with two cascaded splits per channel. split
 * first lets the glide redesign the filters when a step is due, then filters with the coefficients
 * now in force. Left and right share designs but have separate filter states.
 */
#include "dsp/reference/reference_crossover.h"

#include "dsp/blocks/setup_math.h"

void ReferenceCrossover::design(float lowHz, float highHz) {
    CrossoverDesign d;
    designCrossover(d, lowHz, highHz, sampleRate);
    for (LinkwitzRiley* split : {&lowSplitLeft, &lowSplitRight}) {
        split->takeDesign(d.low);
    }
    for (LinkwitzRiley* split : {&highSplitLeft, &highSplitRight}) {
        split->takeDesign(d.high);
    }
    for (Biquad& section : lowAllPass) {
        section.takeDesign(d.allPass);
    }
}

bool ReferenceCrossover::designStep(CrossoverControls& c) {
    return glideDesignStep(glide, c, [this](const float* hz) { design(hz[0], hz[1]); });
}

void ReferenceCrossover::setSampleRate(CrossoverControls& c, float rate) {
    // The rate has to be stored first, since the design callback below reads sampleRate. The fresh
    // design ends the setup, so the filters match the new rate.
    sampleRate = guardSampleRate(rate);
    glide.setup(sampleRate);
    clear();
    glideDesignAfresh(glide, c, [this](const float* hz) { design(hz[0], hz[1]); });
}

void ReferenceCrossover::clear() {
    glide.restart();
    lowSplitLeft.clear();
    lowSplitRight.clear();
    highSplitLeft.clear();
    highSplitRight.clear();
    for (Biquad& section : lowAllPass) {
        section.clear();
    }
}

BandSplit ReferenceCrossover::split(CrossoverControls& c, float inL, float inR) {
    if (glide.due()) {
        designStep(c);
    }
    float lowL = 0.0f, highPartL = 0.0f, lowR = 0.0f, highPartR = 0.0f;
    lowSplitLeft.process(inL, lowL, highPartL);
    lowSplitRight.process(inR, lowR, highPartR);

    BandSplit out{};
    out.lowL = lowAllPass[1].process(lowAllPass[0].process(lowL));
    out.lowR = lowAllPass[3].process(lowAllPass[2].process(lowR));
    // The part above the low crossover is split again into mid and high; the low band bypasses
    // this split and goes through its two all-pass sections instead.
    highSplitLeft.process(highPartL, out.midL, out.highL);
    highSplitRight.process(highPartR, out.midR, out.highR);
    return out;
}
