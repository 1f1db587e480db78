/*
 * Adds harmonics to the high-passed input through a biased tanh curve. Each sample is the curve's
 * average between the last input and this one, taken from its integral, which reduces aliasing.
 * The filtered input is then subtracted and a DC blocker follows.
 */
#include "dsp/blocks/harmonic_exciter.h"

#include <cmath>

#include "dsp/blocks/portable_math.h"
#include "dsp/blocks/setup_math.h"

// Per-sample curves use the portable functions so both C runtimes give the same samples.
float exciterCurve(float u) { return portable::tanh(u + exciterCurveBias) - exciterTanhOfBias; }

// Uses ln(cosh(w)) = |w| + ln(1 + exp(-2|w|)) - ln(2), which avoids a cosh that could overflow.
float exciterCurveIntegral(float u) {
    const float w = std::fabs(u + exciterCurveBias);
    return w + portable::log1p(portable::exp(-2.0f * w)) - exciterLn2 - exciterTanhOfBias * u;
}

HarmonicExciterDesign designHarmonicExciter(float sampleRate) {
    const float rate = guardSampleRate(sampleRate);
    HarmonicExciterDesign d;
    designHighPass(d.highPass, 3500.0f, butterworthQ, rate);
    d.dcCoeff = setupExp(-157.079636f / rate);
    return d;
}

void HarmonicExciter::setup(const HarmonicExciterDesign& design) {
    highPass.takeDesign(design.highPass);
    dcCoeff = design.dcCoeff;
    clear();
}

void HarmonicExciter::clear() {
    highPass.clear();
    prevInput = 0.0f;
    prevOutput = 0.0f;
    dcState = 0.0f;
    // Must match prevInput = 0, or the first quotient would be wrong.
    prevIntegral = exciterCurveIntegral(0.0f);
}

float HarmonicExciter::process(float x, float drive) {
    const float a = highPass.process(x);
    float u = a * drive;
    if (u < -exciterDriveLimit) {
        u = -exciterDriveLimit;
    } else if (u > exciterDriveLimit) {
        u = exciterDriveLimit;
    }
    const float fu = exciterCurveIntegral(u);
    float y = 0.0f;
    // Almost equal inputs would divide rounding noise by nearly zero, so the curve at their
    // midpoint stands in.
    if (std::fabs(u - prevInput) > exciterStillBelow) {
        y = (fu - prevIntegral) / (u - prevInput);
    } else {
        y = exciterCurve((u + prevInput) * 0.5f);
    }
    // Drive must not be zero; dividing by it undoes the gain applied before the curve.
    y = y * exciterMakeUp / drive - a;   // only the added harmonics remain
    dcState = dcCoeff * dcState + (y - prevOutput);
    prevOutput = y;
    prevInput = u;
    prevIntegral = fu;
    return dcState;
}
