/*
 * Folds the low end to mono: the low part of the side is dropped and the low mid is raised to make
 * up for its energy. process advances the frequency glide and the blend first, then filters and
 * crossfades the result with the input in place.
 */
#include "dsp/reference/reference_sub_bass_mono.h"

#include <cmath>

#include "dsp/blocks/setup_math.h"
#include "dsp/lanes/settled_glide.h"

void ReferenceSubBassMono::setup(SubBassControls& c, float rate) {
    clear();
    SubBassFollowers::setup(c, rate, [this](const float* hz) { design(hz[0]); });
}

void ReferenceSubBassMono::design(float hz) {
    SubBassDesign d;
    designSubBass(d, hz, sampleRate);
    midSplit.takeDesign(d.split);
    sideSplit.takeDesign(d.split);
    sideHighPass1.takeDesign(d.guardHighPass);
    sideHighPass2.takeDesign(d.guardHighPass);
    midAllPass1.takeDesign(d.guardAllPass);
    midAllPass2.takeDesign(d.guardAllPass);
}

bool ReferenceSubBassMono::designStep(SubBassControls& c) {
    return glideDesignStep(glide, c, [this](const float* hz) { design(hz[0]); });
}

void ReferenceSubBassMono::clear() {
    SubBassFollowers::clear();
    midSplit.clear();
    sideSplit.clear();
    sideHighPass1.clear();
    sideHighPass2.clear();
    midAllPass1.clear();
    midAllPass2.clear();
}

void ReferenceSubBassMono::process(SubBassControls& c, float& left, float& right) {
    if (glide.due()) {
        designStep(c);
    }
    float b = c.blend.load();
    b = glideStep(b, c.enabled.load() != 0 ? 1.0f : 0.0f, blendCoeff);
    c.blend = b;
    // The blend is stored before this return, so it keeps gliding towards 0 while off and can rise
    // again once enabled.
    if (b < 5e-4f) {
        return;   // switched off: exactly transparent, the filters rest
    }

    const float mid = (left + right) * invSqrt2;
    const float side = (left - right) * invSqrt2;
    float lowMid = 0.0f, highMid = 0.0f, lowSide = 0.0f, highSide = 0.0f;
    midSplit.process(mid, lowMid, highMid);
    sideSplit.process(side, lowSide, highSide);

    energyMid += (lowMid * lowMid - energyMid) * energyCoeff;
    energySide += (lowSide * lowSide - energySide) * energyCoeff;
    // With equal low mid and low side energy the ratio is 2 and the target about 1.41, subject to
    // maxLowEndGain. The small constants prevent a division by zero and make the target 1 in
    // silence.
    const float target = limited(std::sqrt((energyMid + energySide + 1e-7f) / (energyMid + 1e-7f)),
                                 1.0f, maxLowEndGain);
    gain += (target - gain) * gainCoeff;

    const float newMid = midAllPass2.process(midAllPass1.process(gain * lowMid + highMid));
    // lowSide served only the energy measurement; leaving it out here is what makes the low end
    // mono.
    const float newSide = sideHighPass2.process(sideHighPass1.process(highSide));

    left = (newMid + newSide) * invSqrt2 * b + (1.0f - b) * left;
    right = (newMid - newSide) * invSqrt2 * b + (1.0f - b) * right;
}
