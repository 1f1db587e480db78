/*
 * Turns a frequency, Q and rate into the five coefficients of a second-order section. Each design
 * gets its angle terms from designAngle(), then divides by a0 = 1 + alpha, so the section's
 * process() needs no division.
 */
#include "dsp/blocks/biquad.h"

#include "dsp/blocks/setup_math.h"

namespace {

struct Angle {
    float alpha;
    float cosine;
};

// Rate guard, frequency guard (0.46 of the rate at most, 10 Hz at least; the caller's own
// frequency is not changed), then the angle terms every design shares.
Angle designAngle(float hz, float alphaDivisor, float& rate) {
    // Overwrites the design function's own by-value copy of the rate, not its caller's variable.
    rate = guardSampleRate(rate);
    float f = hz;
    // At 48000 Hz a request for 30000 becomes 22080. Staying below half the rate keeps the sine,
    // and so alpha, positive.
    if (f > 0.46f * rate) {
        f = 0.46f * rate;
    } else if (f < 10.0f) {
        f = 10.0f;
    }
    const float w = twoPi * f / rate;
    return {setupSin(w) / alphaDivisor, setupCos(w)};
}

}  // namespace

void designLowPass(Biquad& s, float hz, float q, float rate) {
    const Angle t = designAngle(hz, 2.0f * q, rate);
    const float a0 = 1.0f + t.alpha;
    s.b0 = ((1.0f - t.cosine) * 0.5f) / a0;
    s.b1 = (1.0f - t.cosine) / a0;
    s.b2 = ((1.0f - t.cosine) * 0.5f) / a0;
    s.a1 = (-2.0f * t.cosine) / a0;
    s.a2 = (1.0f - t.alpha) / a0;
}

// The numerator sums to zero, which blocks a constant input.
void designHighPass(Biquad& s, float hz, float q, float rate) {
    const Angle t = designAngle(hz, 2.0f * q, rate);
    const float a0 = 1.0f + t.alpha;
    s.b0 = ((1.0f + t.cosine) * 0.5f) / a0;
    s.b1 = -(1.0f + t.cosine) / a0;
    s.b2 = ((1.0f + t.cosine) * 0.5f) / a0;
    s.a1 = (-2.0f * t.cosine) / a0;
    s.a2 = (1.0f - t.alpha) / a0;
}

void designAllPass(Biquad& s, float hz, float q, float rate) {
    const Angle t = designAngle(hz, 2.0f * q, rate);
    const float a0 = 1.0f + t.alpha;
    const float b0 = (1.0f - t.alpha) / a0;
    const float b1 = (-2.0f * t.cosine) / a0;
    // The numerator is the denominator in reverse order, so gain is 1 at all frequencies and only
    // phase turns.
    s.b0 = b0;
    s.b1 = b1;
    s.b2 = a0 / a0;
    s.a1 = b1;
    s.a2 = b0;
}

void designBandPass(Biquad& s, float hz, float rate) {
    const Angle t = designAngle(hz, 4.4f, rate);   // Q = 2.2
    const float a0 = 1.0f + t.alpha;
    s.b0 = t.alpha / a0;
    s.b1 = 0.0f;
    s.b2 = -t.alpha / a0;
    s.a1 = (-2.0f * t.cosine) / a0;
    s.a2 = (1.0f - t.alpha) / a0;
}
