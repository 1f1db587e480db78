/*
 * Runs an all-pass around a circular delay line whose read position an oscillator sways; the
 * design step limits the parameters so that the read stays inside the buffer.
 */
#include "dsp/blocks/modulated_allpass.h"

#include <algorithm>

#include "dsp/blocks/read_cubic.h"
#include "dsp/blocks/setup_math.h"

ModulatedAllpassDesign designModulatedAllpass(float sampleRate, float baseMs, float depthSamples,
                                              float rateHz, float gainValue, float startPhase) {
    const float rate = guardSampleRate(sampleRate);
    ModulatedAllpassDesign d;
    d.baseDelay = limited(baseMs * 0.001f * rate, 4.0f, 992.0f);
    // Keeps the read within readCubic's 2 to 1020 for an oscillator within +-1: base 4 swings by
    // 1.8 down to 2.2, base 992 by 24 up to 1016.
    const float limit = std::min(0.45f * d.baseDelay, 24.0f);
    d.modDepth = limited(depthSamples, 0.0f, limit);
    d.gain = limited(gainValue, -0.68f, 0.68f);
    d.lfo.setup(rateHz, rate, startPhase);
    d.lfo.restart();
    return d;
}

void ModulatedAllpass::setup(const ModulatedAllpassDesign& design) {
    baseDelay = design.baseDelay;
    modDepth = design.modDepth;
    gain = design.gain;
    lfo = design.lfo;
    clear();
}

void ModulatedAllpass::clear() {
    buffer.fill(0.0f);
    writeIndex = 0;
    lfo.restart();
}

float ModulatedAllpass::process(float x) {
    const float m = lfo.step();
    const float d = readCubic(buffer.data(), capacity - 1, writeIndex, m * modDepth + baseDelay);
    // The feedback here and the feedforward below use the same gain with opposite signs; that is
    // what keeps the magnitude flat.
    const float v = x + gain * d;
    buffer[writeIndex] = v;
    writeIndex = (writeIndex + 1) & (capacity - 1);
    return d - gain * v;
}
