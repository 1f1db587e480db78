/*
 * Shifts pitch by sweeping the read delay of one line: a shrinking delay raises it, a growing one
 * lowers it. The design function converts cents and milliseconds to phase steps and samples,
 * setup() copies these and clears, and process() writes, sweeps and reads once per sample.
 */
#include "dsp/blocks/detune_voices.h"

#include "dsp/blocks/portable_math.h"
#include "dsp/blocks/read_cubic.h"
#include "dsp/blocks/setup_math.h"

DetuneVoicesDesign designDetuneVoices(float sampleRate, float cents, float delayUpMs,
                                      float delayDownMs, float windowMs) {
    const float rate = guardSampleRate(sampleRate);
    DetuneVoicesDesign d;
    // The upper limits bound the longest delay at 4746.24 + 1400 = 6146.24 samples, inside the
    // 8192-sample line.
    d.window = limited(windowMs * 0.001f * rate, 64.0f, 4746.24f);
    d.delayUp = limited(delayUpMs * 0.001f * rate, 4.0f, 1400.0f);
    d.delayDown = limited(delayDownMs * 0.001f * rate, 4.0f, 1400.0f);
    // Phase step times window is the delay change per sample: 10 cents up gives a ratio of about
    // 1.0058, so the delay shrinks by 0.0058.
    d.incUp = (setupPow(2.0f, cents / 1200.0f) - 1.0f) / d.window;
    d.incDown = (1.0f - setupPow(2.0f, -cents / 1200.0f)) / d.window;
    return d;
}

void DetuneVoices::setup(const DetuneVoicesDesign& design) {
    window = design.window;
    delayUp = design.delayUp;
    delayDown = design.delayDown;
    incUp = design.incUp;
    incDown = design.incDown;
    clear();
}

void DetuneVoices::clear() {
    buffer.fill(0.0f);
    writeIndex = 0;
    phaseUp = detuneUpStartPhase;
    phaseDown = detuneDownStartPhase;
}

DetuneVoices::Pair DetuneVoices::process(float x) {
    constexpr int mask = capacity - 1;
    buffer[writeIndex] = x;   // the write comes before the reads

    phaseUp += incUp;
    if (phaseUp >= 1.0f) {
        phaseUp -= 1.0f;
    }
    float p2 = phaseUp + 0.5f;
    if (p2 >= 1.0f) {
        p2 -= 1.0f;
    }
    // At phase 0, where this tap's delay jumps, g is 0; at 0.5, where the other tap jumps, g is 1.
    const float g = (1.0f - portable::cos(twoPi * phaseUp)) * 0.5f;
    const float up =
        readCubic(buffer.data(), mask, writeIndex, (1.0f - p2) * window + delayUp) * (1.0f - g) +
        readCubic(buffer.data(), mask, writeIndex, (1.0f - phaseUp) * window + delayUp) * g;

    phaseDown += incDown;
    if (phaseDown >= 1.0f) {
        phaseDown -= 1.0f;
    }
    float q2 = phaseDown + 0.5f;
    if (q2 >= 1.0f) {
        q2 -= 1.0f;
    }
    const float h = (1.0f - portable::cos(twoPi * phaseDown)) * 0.5f;
    const float down =
        readCubic(buffer.data(), mask, writeIndex, q2 * window + delayDown) * (1.0f - h) +
        readCubic(buffer.data(), mask, writeIndex, phaseDown * window + delayDown) * h;

    writeIndex = (writeIndex + 1) & mask;
    return {up, down};
}
