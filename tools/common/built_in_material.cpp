#include "common/built_in_material.h"

#include <cstddef>
#include <cstdint>

#include "dsp/blocks/portable_math.h"

namespace {

constexpr double twoPiDouble = 6.283185307179586;

// The mix peaks near 0 dBFS before this: about 3 dB below leaves the programs that widen the
// most (the flagship "Mastering Wide Silk" adds over a decibel) room to stay below full scale.
constexpr float level = 0.7f;

// A sine oscillator whose phase stays in [0, 2 pi) and whose value comes from the portable
// cosine, so the material does not depend on the C runtime.
struct Sine {
    double phase = 0.0;
    double step = 0.0;

    Sine() = default;
    Sine(double hz, double rate, double startPhase = 0.0) : phase(startPhase), step(twoPiDouble * hz / rate) {}
    float next() {
        const float v = portable::cos(static_cast<float>(phase) - 1.57079637f);
        phase += step;
        // One subtraction is enough as long as the frequency lies below the sample rate, because a
        // step is then less than a full turn.
        if (phase >= twoPiDouble) {
            phase -= twoPiDouble;
        }
        return v;
    }
};

// Starts from a fixed seed and relies on unsigned wrap-around, so every run draws the same
// sequence.
struct Noise {
    std::uint32_t state = 987654321u;
    float next() {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly: 0 gives -1 and the largest value ends just below
        // 1.
        return static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
};

float envelope(double t, double start, double attack, double length) {
    if (t < start || t >= start + length) {
        return 0.0f;
    }
    const double in = (t - start) / attack;
    const double out = (start + length - t) / attack;
    const double e = in < 1.0 ? in : (out < 1.0 ? out : 1.0);
    return static_cast<float>(e);
}

}  // namespace

StereoBuffer builtInMaterial(float seconds, float sampleRate) {
    StereoBuffer out;
    out.sampleRate = sampleRate;
    const double rate = sampleRate;
    const int frames = static_cast<int>(seconds * sampleRate);
    out.left.assign(static_cast<std::size_t>(frames), 0.0f);
    out.right.assign(static_cast<std::size_t>(frames), 0.0f);

    // Wide pad: an A minor triad, each note slightly detuned between the channels.
    const double padHz[] = {220.0, 261.63, 329.63, 440.0};
    Sine padLeft[] = {{padHz[0] * 0.997, rate}, {padHz[1] * 1.003, rate}, {padHz[2] * 0.998, rate}, {padHz[3] * 1.002, rate}};
    Sine padRight[] = {{padHz[0] * 1.003, rate, 1.0}, {padHz[1] * 0.997, rate, 2.0}, {padHz[2] * 1.002, rate, 0.5}, {padHz[3] * 0.998, rate, 3.0}};

    // Mono bass line: four notes a bar, fundamental and a softer octave.
    const double bassHz[] = {55.0, 55.0, 73.42, 82.41, 65.41, 55.0, 49.0, 61.74};
    Sine bassOsc[8][2] = {};
    for (int n = 0; n < 8; ++n) {
        bassOsc[n][0] = Sine(bassHz[n], rate);
        bassOsc[n][1] = Sine(2.0 * bassHz[n], rate);
    }

    // Anti-phase passage: a two-tone lead with the right channel inverted.
    Sine leadA(440.0, rate), leadB(1250.0, rate);
    Sine kick(52.0, rate);
    Noise noise;

    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        float l = 0.0f, r = 0.0f;

        const float pad = 0.09f * envelope(t, 0.0, 1.5, static_cast<double>(seconds));
        for (int k = 0; k < 4; ++k) {
            l += pad * padLeft[k].next();
            r += pad * padRight[k].next();
        }

        const int note = static_cast<int>(t * 2.0) % 8;   // half a second a note
        const double noteStart = static_cast<int>(t * 2.0) * 0.5;
        const float bassEnv = envelope(t, noteStart, 0.01, 0.45);
        float bass = 0.0f;
        for (int n = 0; n < 8; ++n) {
            const float f = bassOsc[n][0].next(), o = bassOsc[n][1].next();
            if (n == note) {
                bass = bassEnv * (0.28f * f + 0.08f * o);
            }
        }
        l += bass;
        r += bass;

        // A burst every quarter second, a kick on every beat: decaying noise, stereo.
        const double beat = t * 4.0 - static_cast<int>(t * 4.0);
        const float burst = static_cast<float>(beat < 0.1 ? (1.0 - beat * 10.0) * (1.0 - beat * 10.0) : 0.0);
        const float hitL = noise.next(), hitR = noise.next();
        l += 0.22f * burst * (0.7f * hitL + 0.3f * hitR);
        r += 0.22f * burst * (0.3f * hitL + 0.7f * hitR);
        const double kickPhase = t * 2.0 - static_cast<int>(t * 2.0);
        const float kickEnv = static_cast<float>(kickPhase < 0.15 ? 1.0 - kickPhase / 0.15 : 0.0);
        const float k = 0.3f * kickEnv * kick.next();
        l += k;
        r += k;

        const double leadStart = 0.7 * static_cast<double>(seconds), leadLength = 0.15 * static_cast<double>(seconds);
        if (t >= leadStart && t < leadStart + leadLength) {
            const float lead = envelope(t, leadStart, 0.02, leadLength) * (0.15f * leadA.next() + 0.08f * leadB.next());
            l += lead;
            r -= lead;
        }
        out.left[static_cast<std::size_t>(i)] = level * l;
        out.right[static_cast<std::size_t>(i)] = level * r;
    }
    return out;
}
