/*
 * Splits a stereo signal into low, mid and high bands through two cascaded crossovers: the first
 * split's high part feeds the second split, while its low part runs through all-passes designed at
 * the second crossover's frequency. setFrequencies stores limited targets; designStep then moves
 * the scalar sections toward them through the glide, and copyLanes carries those coefficients to
 * the vector lanes. Scalar and lane filters share a design but hold separate states, so a redesign
 * has to be followed by copyLanes before the lanes run on it.
 */
#include "crossover_bank.h"

#include "crossover_bank_wide.h"
#include "setup_math.h"

void CrossoverBank::setFrequencies(float lowHz, float highHz) {
    const DesignChange change(designs);
    // The low crossover stays in 40..4000 Hz (NaN gives 40); the high one is at most 18 kHz
    // and at least 50 Hz above the low one. The high one never pushes the low one down.
    float low = lowHz;
    if (low > 4000.0f) {
        low = 4000.0f;
    } else if (!(low >= 40.0f)) {
        low = 40.0f;
    }
    // A NaN fails this test and becomes 18000. With low at 300 and 320 asked for, the next line
    // raises high to 350.
    const float upper = highHz <= 18000.0f ? highHz : 18000.0f;
    const float high = upper > low + 50.0f ? upper : low + 50.0f;
    lowCrossoverHz = low;
    highCrossoverHz = high;
}

void CrossoverBank::design(float lowHz, float highHz) {
    // Sections of one shape at one frequency share one design.
    const float rate = sampleRate;
    lowSplitLeft.design(lowHz, rate);
    lowSplitRight.takeDesign(lowSplitLeft);
    highSplitLeft.design(highHz, rate);
    highSplitRight.takeDesign(highSplitLeft);
    designAllPass(lowAllPass[0], highHz, lowBandAllPassQ, rate);
    for (int i = 1; i < 4; ++i) {
        lowAllPass[i].takeDesign(lowAllPass[0]);
    }
}

bool CrossoverBank::designStep() {
    // The lambda supplies the stored targets in the order glide.now is read below, low then high.
    // The sections are redesigned only when the glide moved, and the result tells the lane callers
    // whether a copy is due.
    const bool moved = glide.step(designs, [this](float* hz) {
        hz[0] = lowCrossoverHz;
        hz[1] = highCrossoverHz;
    });
    if (moved) {
        design(glide.now[0], glide.now[1]);
    }
    return moved;
}

void CrossoverBank::setSampleRate(float rate) {
    // Stored first, since design() reads the rate from this member.
    sampleRate = guardSampleRate(rate);
    glide.setup(sampleRate);
    clear();
    // Designed at once for this rate, also where the crossovers stay as they were, and still
    // jumping to a change that comes before the first sample.
    designStep();
    design(glide.now[0], glide.now[1]);
    copyLanes();
    glide.restart();
}

void CrossoverBank::clear() {
    glide.restart();
    lowSplitLeft.clear();
    lowSplitRight.clear();
    highSplitLeft.clear();
    highSplitRight.clear();
    for (Biquad& section : lowAllPass) {
        section.clear();
    }
    for (int stage = 0; stage < 2; ++stage) {
        lowSplitLanes[stage].clear();
        highSplitLanes[stage].clear();
        lowAllPassLanes[stage].clear();
    }
}

BandSplit CrossoverBank::split(float inL, float inR) {
    if (glide.due()) {
        // The result is dropped because this path runs on the scalar sections, which design() has
        // already updated; the lanes keep their older coefficients.
        designStep();
    }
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

void CrossoverBank::copyLanes() {
    const LinkwitzRiley& ll = lowSplitLeft;
    const LinkwitzRiley& lr = lowSplitRight;
    const LinkwitzRiley& hl = highSplitLeft;
    const LinkwitzRiley& hr = highSplitRight;
    const Biquad* ap = lowAllPass;
    lowSplitLanes[0].copyCoefficients(ll.lowPass1, ll.highPass1, lr.lowPass1, lr.highPass1);
    lowSplitLanes[1].copyCoefficients(ll.lowPass2, ll.highPass2, lr.lowPass2, lr.highPass2);
    highSplitLanes[0].copyCoefficients(hl.lowPass1, hl.highPass1, hr.lowPass1, hr.highPass1);
    highSplitLanes[1].copyCoefficients(hl.lowPass2, hl.highPass2, hr.lowPass2, hr.highPass2);
    // Two channels need two lanes; the other two repeat the same sections and are fed zeros in
    // splitStep.
    lowAllPassLanes[0].copyCoefficients(ap[0], ap[2], ap[0], ap[2]);
    lowAllPassLanes[1].copyCoefficients(ap[1], ap[3], ap[1], ap[3]);
}

inline __attribute__((always_inline)) void CrossoverBank::splitStep(float inL, float inR,
                                                                    Float4& lowBand,
                                                                    Float4& upper) {
    // (low left, high part left, low right, high part right)
    const Float4 in{inL, inL, inR, inR};
    const Float4 low = lowSplitLanes[1].process(lowSplitLanes[0].process(in));
    // Lanes 1 and 3 hold the high parts; each is doubled so that the next split's low-pass and
    // high-pass see the same sample.
    const Float4 highPart{low[1], low[1], low[3], low[3]};
    upper = highSplitLanes[1].process(highSplitLanes[0].process(highPart));
    lowBand =
        lowAllPassLanes[1].process(lowAllPassLanes[0].process(Float4{low[0], low[2], 0.0f, 0.0f}));
}

BandSplit CrossoverBank::splitLanes(float inL, float inR) {
    if (glide.due() && designStep()) {
        copyLanes();
    }
    Float4 lowBand{};
    Float4 upper{};
    splitStep(inL, inR, lowBand, upper);
    // upper is grouped by channel and BandSplit by band, hence the index order 0, 2, 1, 3.
    return {lowBand[0], lowBand[1], upper[0], upper[2], upper[1], upper[3]};
}

void CrossoverBank::splitBlock(const float* inL, const float* inR, Float4* bandL, Float4* bandR,
                               int frames, bool wideLanes) {
    // Handles one stretch of the block, with offsets counted from the block's start: start 32 and
    // count 16 cover samples 32 to 47 on either path.
    const auto run = [&](int start, int count) {
        if (wideLanes) {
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
    glide.block(designs, frames, [this] {
        if (designStep()) {
            copyLanes();
        }
    }, run);
}
