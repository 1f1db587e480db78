/*
 * Makes a raised and a lowered copy of the input by reading one circular buffer at delays that
 * sweep with a phase. setup derives the sweep and ends in clear, so calling it drops the stored
 * sound; process stores, moves both phases, then reads.
 */
#include "detune_voices.h"

#include "portable_math.h"
#include "read_cubic.h"
#include "setup_math.h"

void DetuneVoices::setup(float sampleRate, float cents, float delayUpMs, float delayDownMs,
                         float windowMs) {
    const float rate = guardSampleRate(sampleRate);
    // At the upper limits the longest delay is 4746.24 + 1400 = 6146.24 samples, inside the
    // 8192-sample buffer.
    window = limited(windowMs * 0.001f * rate, 64.0f, 4746.24f);
    delayUp = limited(delayUpMs * 0.001f * rate, 4.0f, 1400.0f);
    delayDown = limited(delayDownMs * 0.001f * rate, 4.0f, 1400.0f);
    // The up delay shrinks by incUp * window per sample, so 12 cents reads at 2^0.01, about 1.007
    // times speed, whatever the window.
    incUp = (setupPow(2.0f, cents / 1200.0f) - 1.0f) / window;
    incDown = (1.0f - setupPow(2.0f, -cents / 1200.0f)) / window;
    clear();
}

void DetuneVoices::clear() {
    buffer.fill(0.0f);
    writeIndex = 0;
    phaseUp = 0.0f;
    phaseDown = 0.25f;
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
    // These delays grow with the phase, so the reads fall behind the writes and the pitch drops.
    const float down =
        readCubic(buffer.data(), mask, writeIndex, q2 * window + delayDown) * (1.0f - h) +
        readCubic(buffer.data(), mask, writeIndex, phaseDown * window + delayDown) * h;

    writeIndex = (writeIndex + 1) & mask;
    return {up, down};
}
