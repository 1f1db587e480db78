#include "crossover_bank.h"

#include "setup_math.h"

void CrossoverBank::setFrequencies(float lowHz, float highHz) {
    // The low crossover stays in 40..4000 Hz (NaN gives 40); the high one is at most 18 kHz
    // and at least 50 Hz above the low one. The high one never pushes the low one down.
    float low = lowHz;
    if (low > 4000.0f) {
        low = 4000.0f;
    } else if (!(low >= 40.0f)) {
        low = 40.0f;
    }
    const float upper = highHz <= 18000.0f ? highHz : 18000.0f;
    const float high = upper > low + 50.0f ? upper : low + 50.0f;
    lowCrossoverHz = low;
    highCrossoverHz = high;

    const float rate = sampleRate;
    lowSplitLeft.design(low, rate);
    lowSplitRight.design(low, rate);
    highSplitLeft.design(high, rate);
    highSplitRight.design(high, rate);
    for (Biquad& section : lowAllPass) {
        designAllPass(section, high, lowBandAllPassQ, rate);
    }
}

void CrossoverBank::setSampleRate(float rate) {
    sampleRate = guardSampleRate(rate);
    setFrequencies(lowCrossoverHz, highCrossoverHz);
    clear();
}

void CrossoverBank::clear() {
    lowSplitLeft.clear();
    lowSplitRight.clear();
    highSplitLeft.clear();
    highSplitRight.clear();
    for (Biquad& section : lowAllPass) {
        section.clear();
    }
}

BandSplit CrossoverBank::split(float inL, float inR) {
    float lowL = 0.0f, highPartL = 0.0f, lowR = 0.0f, highPartR = 0.0f;
    lowSplitLeft.process(inL, lowL, highPartL);
    lowSplitRight.process(inR, lowR, highPartR);

    BandSplit out{};
    out.lowL = lowAllPass[1].process(lowAllPass[0].process(lowL));
    out.lowR = lowAllPass[3].process(lowAllPass[2].process(lowR));
    highSplitLeft.process(highPartL, out.midL, out.highL);
    highSplitRight.process(highPartR, out.midR, out.highR);
    return out;
}
