#pragma once

#include "dsp/blocks/biquad.h"

// What the exciter is set up with at a rate: one design for the plain exciter and its lanes.
struct HarmonicExciterDesign {
    Biquad highPass;        // 3500 Hz
    float dcCoeff = 0.0f;   // a 25 Hz pole
};
HarmonicExciterDesign designHarmonicExciter(float sampleRate);

// Adds harmonics of the signal's top octaves: a biased tanh curve on the high-passed signal
// with first-order antiderivative anti-aliasing, minus the clean band, through a DC blocker.
struct HarmonicExciter {
    Biquad highPass;            // 3500 Hz
    float prevInput = 0.0f;     // last clamped drive value
    float prevIntegral = 0.0f;  // antiderivative at prevInput
    float prevOutput = 0.0f;
    float dcState = 0.0f;
    float dcCoeff = 0.0f;       // a 25 Hz pole

    void setup(float sampleRate) { setup(designHarmonicExciter(sampleRate)); }
    void setup(const HarmonicExciterDesign& design);
    void clear();
    float process(float x, float drive);
};

// The shaping curve f(u) = tanh(u + 0.36) - tanh(0.36), so f(0) = 0, and its antiderivative.
constexpr float exciterCurveBias = 0.36f;
constexpr float exciterTanhOfBias = 0.345214039f;   // tanh(0.36)
constexpr float exciterLn2 = 0.693147182f;
constexpr float exciterMakeUp = 1.13529634f;   // scales the shaped signal back
constexpr float exciterDriveLimit = 4.0f;      // the drive value is held within +-4
// Closer than this to the last drive value, the curve itself at the midpoint stands in for
// the antiderivative's difference quotient.
constexpr float exciterStillBelow = 1e-5f;
float exciterCurve(float u);
float exciterCurveIntegral(float u);
