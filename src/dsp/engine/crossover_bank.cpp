/*
 * Splits stereo audio into low, mid and high bands with cascaded filters held in four-lane
 * vectors. splitStep filters one sample, and splitSample and splitPiece both run on the same
 * filter states, so one can carry on where the other stopped. The glide decides when designStep
 * recomputes the coefficients, and setSampleRate restarts everything at a new rate.
 */
#include "dsp/engine/crossover_bank.h"

#include "dsp/wide/crossover_bank_wide.h"
#include "dsp/blocks/setup_math.h"

void designCrossover(CrossoverDesign& d, float lowHz, float highHz, float rate) {
    d.low.design(lowHz, rate);
    d.high.design(highHz, rate);
    designAllPass(d.allPass, highHz, lowBandAllPassQ, rate);
}

void CrossoverBank::design(float lowHz, float highHz) {
    CrossoverDesign d;
    designCrossover(d, lowHz, highHz, sampleRate);
    const LinkwitzRiley& l = d.low;
    const LinkwitzRiley& h = d.high;
    // Low-pass and high-pass alternate to match splitStep's input, which holds each channel twice.
    lowSplitLanes[0].copyCoefficients(l.lowPass1, l.highPass1, l.lowPass1, l.highPass1);
    lowSplitLanes[1].copyCoefficients(l.lowPass2, l.highPass2, l.lowPass2, l.highPass2);
    highSplitLanes[0].copyCoefficients(h.lowPass1, h.highPass1, h.lowPass1, h.highPass1);
    highSplitLanes[1].copyCoefficients(h.lowPass2, h.highPass2, h.lowPass2, h.highPass2);
    for (BiquadLanes& stage : lowAllPassLanes) {
        stage.copyCoefficients(d.allPass, d.allPass, d.allPass, d.allPass);
    }
}

bool CrossoverBank::designStep(CrossoverControls& c) {
    return glideDesignStep(glide, c, [this](const float* hz) { design(hz[0], hz[1]); });
}

void CrossoverBank::setSampleRate(CrossoverControls& c, float rate) {
    // Stored before the redesign below, because design reads the rate from this member.
    sampleRate = guardSampleRate(rate);
    glide.setup(sampleRate);
    clear();
    glideDesignAfresh(glide, c, [this](const float* hz) { design(hz[0], hz[1]); });
}

void CrossoverBank::clear() {
    glide.restart();
    for (int stage = 0; stage < 2; ++stage) {
        lowSplitLanes[stage].clear();
        highSplitLanes[stage].clear();
        lowAllPassLanes[stage].clear();
    }
}

inline __attribute__((always_inline)) void CrossoverBank::splitStep(float inL, float inR,
                                                                    Float4& lowBand,
                                                                    Float4& upper) {
    // (low left, high part left, low right, high part right)
    const Float4 in{inL, inL, inR, inR};
    const Float4 low = lowSplitLanes[1].process(lowSplitLanes[0].process(in));
    // Lanes 1 and 3 are the high-passed left and right; each is doubled so the second split can
    // make mid and high from it.
    const Float4 highPart{low[1], low[1], low[3], low[3]};
    upper = highSplitLanes[1].process(highSplitLanes[0].process(highPart));
    lowBand =
        lowAllPassLanes[1].process(lowAllPassLanes[0].process(Float4{low[0], low[2], 0.0f, 0.0f}));
}

BandSplit CrossoverBank::splitSample(CrossoverControls& c, float inL, float inR) {
    // The redesign comes before the filtering, so this sample already runs on the new
    // coefficients.
    if (glide.due()) {
        designStep(c);
    }
    Float4 lowBand{};
    Float4 upper{};
    splitStep(inL, inR, lowBand, upper);
    // upper holds mid and high per channel, so lanes 0, 2, 1, 3 give the mid pair, then the high
    // pair.
    return {lowBand[0], lowBand[1], upper[0], upper[2], upper[1], upper[3]};
}

void CrossoverBank::splitPiece(CrossoverControls& c, const float* inL, const float* inR,
                               Float4* bandL, Float4* bandR, int frames, bool useWide) {
    // Filters one stretch under fixed coefficients. Nothing in here looks at the glide, so a
    // redesign has to fall between two calls, through the other callback given to runBetweenSteps.
    const auto run = [&](int start, int count) {
        if (useWide) {
            splitRunWide(lowSplitLanes, highSplitLanes, lowAllPassLanes, inL + start, inR + start,
                         bandL + start, bandR + start, count);
            return;
        }
        for (int n = start; n < start + count; ++n) {
            Float4 lowBand{};
            Float4 upper{};
            splitStep(inL[n], inR[n], lowBand, upper);
            bandL[n] = Float4{lowBand[0], upper[0], upper[1], 0.0f};
            bandR[n] = Float4{lowBand[1], upper[2], upper[3], 0.0f};
        }
    };
    glide.runBetweenSteps(
        c.designs, frames, [this, &c] { designStep(c); }, run);
}
