#include "sub_bass_mono.h"

#include <algorithm>
#include <cmath>

#include "setup_math.h"

void SubBassMono::setup(float rate) {
    sampleRate = guardSampleRate(rate);
    energyCoeff = smoothingCoefficient(sampleRate, 0.03f);
    gainCoeff = smoothingCoefficient(sampleRate, 0.025f);
    blendCoeff = smoothingCoefficient(sampleRate, 0.008f);
    setFrequency(monoHz);
    clear();
    snap();
}

void SubBassMono::setFrequency(float hz) {
    float f = hz;
    if (f > 300.0f) {
        f = 300.0f;
    } else if (!(f >= 20.0f)) {   // below 20, or NaN
        f = 20.0f;
    }
    monoHz = f;
    // Above the mono frequency the side's own high-pass is squared at this guard, and the
    // mid gets the matching all-pass turn.
    const float guardHz = std::min(0.42f * sampleRate, 1.15f * f);
    midSplit.design(f, sampleRate);
    sideSplit.design(f, sampleRate);
    designHighPass(sideHighPass1, guardHz, butterworthQ, sampleRate);
    designHighPass(sideHighPass2, guardHz, butterworthQ, sampleRate);
    designAllPass(midAllPass1, guardHz, butterworthQ, sampleRate);
    designAllPass(midAllPass2, guardHz, butterworthQ, sampleRate);
}

void SubBassMono::clear() {
    midSplit.clear();
    sideSplit.clear();
    sideHighPass1.clear();
    sideHighPass2.clear();
    midAllPass1.clear();
    midAllPass2.clear();
    energyMid = energySide = 0.0f;
    gain = 1.0f;
}

void SubBassMono::process(float& left, float& right) {
    float b = blend.load();
    b += ((enabled.load() != 0 ? 1.0f : 0.0f) - b) * blendCoeff;
    blend = b;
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
    const float target = limited(std::sqrt((energyMid + energySide + 1e-7f) / (energyMid + 1e-7f)),
                                 1.0f, maxLowEndGain);
    gain += (target - gain) * gainCoeff;

    const float newMid = midAllPass2.process(midAllPass1.process(gain * lowMid + highMid));
    const float newSide = sideHighPass2.process(sideHighPass1.process(highSide));

    left = (newMid + newSide) * invSqrt2 * b + (1.0f - b) * left;
    right = (newMid - newSide) * invSqrt2 * b + (1.0f - b) * right;
}
