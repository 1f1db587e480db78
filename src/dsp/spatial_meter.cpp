#include "spatial_meter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "setup_math.h"

namespace {

constexpr int groupCount = meterBandCount / meterBandsPerSample;
constexpr int lastBand = meterBandCount - 1;

// The particle generator: a 32-bit linear congruential step (unsigned, so it wraps modulo
// 2^32), then the top 23 bits scaled to [0, 2) and shifted to [-1, 1). Every step is exact
// in float, so both C runtimes draw the same numbers.
float nextDraw(std::uint32_t& state) {
    constexpr float twoToMinus22 = 1.0f / 4194304.0f;
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 9) * twoToMinus22 - 1.0f;
}

// The row a particle belongs to and is pulled back towards: 40 rows from 0.05 to 0.95.
float homeRow(int particle) {
    return static_cast<float>(particle % fieldRowCount) / 39.0f * 0.9f + 0.05f;
}

// Limits to lo..hi; a NaN becomes lo, so a particle never leaves the field.
float limit(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

}  // namespace

void SpatialMeter::setup(float sampleRate) {
    // 32 centres spaced geometrically from 30 Hz to 18 kHz.
    const float logLow = setupLog10(30.0f);
    const float logHigh = setupLog10(18000.0f);
    for (int i = 0; i < meterBandCount; ++i) {
        const float exponent = logLow + (static_cast<float>(i) / 31.0f) * (logHigh - logLow);
        bandFrequencyHz[i] = setupPow(10.0f, exponent);
    }
    // Every bank is designed for the full rate, although each band's sections advance only
    // on every fourth sample (see process).
    for (auto& bank : analyzers) {
        for (int i = 0; i < meterBandCount; ++i) {
            designBandPass(bank[i], bandFrequencyHz[i], sampleRate);
        }
    }
    for (int bank = 0; bank < 4; ++bank) {
        for (int q = 0; q < bandQuads; ++q) {
            const auto& sections = analyzers[bank];
            analyzerLanes[bank][q].copyCoefficients(sections[4 * q], sections[4 * q + 1],
                                                    sections[4 * q + 2], sections[4 * q + 3]);
        }
    }
    resetForSilence();
}

inline __attribute__((always_inline)) void SpatialMeter::followWindow(float outL, float outR) {
    windowCount += 1;
    sumRR += outR * outR;
    sumLR += outL * outR;
    sumLL += outL * outL;
    if (windowCount >= correlationWindowSamples) {
        float c = sumLR / (std::sqrt(sumRR * sumLL) + 1e-9f);
        c = c < 1.0f ? c : 1.0f;   // an overflowing window (inf / inf = NaN) reads as 1
        c = c > -1.0f ? c : -1.0f;
        const float previous = correlation.load();
        correlation = previous + (c - previous) * 0.25f;
        sumLR = sumLL = sumRR = 0.0f;
        windowCount = 0;
    }
}

int SpatialMeter::followOutput(float outL, float outR) {
    followWindow(outL, outR);
    peakLeft = std::max(peakLeft.load() * 0.999f, std::fabs(outL));
    peakRight = std::max(peakRight.load() * 0.999f, std::fabs(outR));

    // The counter wraps instead of overflowing (undefined for a signed type) after about
    // twelve hours at 48 kHz; 2^32 is a multiple of four, so the groups keep their turn.
    analyzerCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(analyzerCounter) + 1u);
    return analyzerCounter & (groupCount - 1);
}

void SpatialMeter::process(float inL, float inR, float outL, float outR) {
    const int first = meterBandsPerSample * followOutput(outL, outR);
    auto& inLeft = analyzers[0];
    auto& inRight = analyzers[1];
    auto& outLeft = analyzers[2];
    auto& outRight = analyzers[3];
    for (int b = first; b < first + meterBandsPerSample; ++b) {
        const float vL = inLeft[b].process(inL);
        const float vR = inRight[b].process(inR);
        const float wL = outLeft[b].process(outL);
        const float wR = outRight[b].process(outR);
        inputLevel[b] =
            std::max(inputLevel[b].load() * 0.96f, (std::fabs(vL) + std::fabs(vR)) * 0.5f);
        outputLevel[b] =
            std::max(outputLevel[b].load() * 0.96f, (std::fabs(wL) + std::fabs(wR)) * 0.5f);
    }
}

inline __attribute__((always_inline)) void SpatialMeter::analyseQuad(int q, float inL, float inR,
                                                                     float outL, float outR) {
    const Float4 vL = analyzerLanes[0][q].process(splat(inL));
    const Float4 vR = analyzerLanes[1][q].process(splat(inR));
    const Float4 wL = analyzerLanes[2][q].process(splat(outL));
    const Float4 wR = analyzerLanes[3][q].process(splat(outR));
    const Float4 inNow = (abs(vL) + abs(vR)) * 0.5f;
    const Float4 outNow = (abs(wL) + abs(wR)) * 0.5f;
    const int b = 4 * q;
    const Float4 inHeld{inputLevel[b].load(), inputLevel[b + 1].load(), inputLevel[b + 2].load(),
                        inputLevel[b + 3].load()};
    const Float4 outHeld{outputLevel[b].load(), outputLevel[b + 1].load(),
                         outputLevel[b + 2].load(), outputLevel[b + 3].load()};
    const Float4 in = maxOf(inHeld * 0.96f, inNow);
    const Float4 out = maxOf(outHeld * 0.96f, outNow);
    for (int k = 0; k < 4; ++k) {
        inputLevel[b + k] = in[k];
        outputLevel[b + k] = out[k];
    }
}

void SpatialMeter::processLanes(float inL, float inR, float outL, float outR) {
    const int firstQuad = meterBandsPerSample / 4 * followOutput(outL, outR);
    for (int q = firstQuad; q < firstQuad + meterBandsPerSample / 4; ++q) {
        analyseQuad(q, inL, inR, outL, outR);
    }
}

void SpatialMeter::processBlock(const float* inL, const float* inR, const float* outL,
                                const float* outR, int frames) {
    if (frames <= 0) {
        return;
    }
    float left = peakLeft.load();
    float right = peakRight.load();
    for (int k = 0; k < frames; ++k) {
        followWindow(outL[k], outR[k]);
        left = std::max(left * 0.999f, std::fabs(outL[k]));
        right = std::max(right * 0.999f, std::fabs(outR[k]));
    }
    peakLeft = left;
    peakRight = right;
    const std::uint32_t counterBefore = static_cast<std::uint32_t>(analyzerCounter);
    analyzerCounter = static_cast<std::int32_t>(counterBefore + static_cast<std::uint32_t>(frames));

    // Sample k analyses group (counterBefore + k + 1) & 3. Each quad runs its own samples in
    // order, which is all its sections and levels see of the sample-by-sample order.
    for (int q = 0; q < bandQuads; ++q) {
        const std::uint32_t group = static_cast<std::uint32_t>(q / (meterBandsPerSample / 4));
        const int firstSample = static_cast<int>((group - counterBefore - 1u) & (groupCount - 1));
        if (firstSample >= frames) {
            continue;
        }
        BiquadLanes inLeft = analyzerLanes[0][q];
        BiquadLanes inRight = analyzerLanes[1][q];
        BiquadLanes outLeft = analyzerLanes[2][q];
        BiquadLanes outRight = analyzerLanes[3][q];
        const int b = 4 * q;
        Float4 in{inputLevel[b].load(), inputLevel[b + 1].load(), inputLevel[b + 2].load(),
                  inputLevel[b + 3].load()};
        Float4 out{outputLevel[b].load(), outputLevel[b + 1].load(), outputLevel[b + 2].load(),
                   outputLevel[b + 3].load()};
        for (int k = firstSample; k < frames; k += groupCount) {
            const Float4 vL = inLeft.process(splat(inL[k]));
            const Float4 vR = inRight.process(splat(inR[k]));
            const Float4 wL = outLeft.process(splat(outL[k]));
            const Float4 wR = outRight.process(splat(outR[k]));
            in = maxOf(in * 0.96f, (abs(vL) + abs(vR)) * 0.5f);
            out = maxOf(out * 0.96f, (abs(wL) + abs(wR)) * 0.5f);
        }
        analyzerLanes[0][q].z1 = inLeft.z1;
        analyzerLanes[0][q].z2 = inLeft.z2;
        analyzerLanes[1][q].z1 = inRight.z1;
        analyzerLanes[1][q].z2 = inRight.z2;
        analyzerLanes[2][q].z1 = outLeft.z1;
        analyzerLanes[2][q].z2 = outLeft.z2;
        analyzerLanes[3][q].z1 = outRight.z1;
        analyzerLanes[3][q].z2 = outRight.z2;
        for (int k = 0; k < 4; ++k) {
            inputLevel[b + k] = in[k];
            outputLevel[b + k] = out[k];
        }
    }
}

void SpatialMeter::decaySilentBlock() {
    // Below 2e-4 (about -74 dB) a peak is dropped, so the meters come to rest at zero.
    for (SharedFloat* peak : {&peakLeft, &peakRight}) {
        const float decayed = peak->load() * 0.9f;
        *peak = decayed < 2e-4f ? 0.0f : decayed;
    }
}

void SpatialMeter::resetForSilence() {
    for (int b = 0; b < meterBandCount; ++b) {
        inputLevel[b] = 0.0f;
        outputLevel[b] = 0.0f;
    }
    for (auto& bank : analyzers) {
        for (Biquad& section : bank) {
            section.clear();
        }
    }
    for (auto& bank : analyzerLanes) {
        for (BiquadLanes& quad : bank) {
            quad.clear();
        }
    }
    correlation = 1.0f;
    peakLeft = 0.0f;
    peakRight = 0.0f;
    sumLR = sumLL = sumRR = 0.0f;
    windowCount = 0;
    analyzerCounter = 0;

    // 40 rows; the horizontal spread around the centre grows with the row, and two
    // particles in three follow the output.
    std::uint32_t state = seed.load();
    for (int i = 0; i < fieldParticleCount; ++i) {
        FieldParticle& p = particles[i];
        const float y = homeRow(i) + nextDraw(state) * 0.015f;
        const float rx = nextDraw(state);
        p.y = y;
        p.x = std::fabs(rx) * rx * (y * 0.42f + 0.08f) + 0.5f;
        p.size = std::fabs(nextDraw(state)) * 4.0f + 2.0f;
        p.brightness = std::fabs(nextDraw(state)) * 0.55f + 0.35f;
        p.followsOutput = static_cast<std::uint8_t>(i % 3 != 0);
        p.vx = nextDraw(state) * 0.001f;
        p.vy = nextDraw(state) * 0.001f;
    }
    seed = state;
}

void SpatialMeter::animate() {
    for (int b = 0; b < meterBandCount; ++b) {
        inputLevel[b] = inputLevel[b].load() * 0.88f;
        outputLevel[b] = outputLevel[b].load() * 0.88f;
    }
    peakLeft = peakLeft.load() * 0.92f;
    peakRight = peakRight.load() * 0.92f;

    std::uint32_t state = seed.load();
    for (int i = 0; i < fieldParticleCount; ++i) {
        FieldParticle& p = particles[i];
        const float x = p.x.load();
        const float y = p.y.load();
        const auto& levels = p.followsOutput.load() != 0 ? outputLevel : inputLevel;

        // The level under the particle, interpolated between the two nearest bands. y only
        // ever holds 0.03..0.97 (or 0 before setup); the index is bounded all the same.
        const float pos = y * 31.0f;
        const int k = static_cast<int>(limit(pos, 0.0f, 31.0f));
        const int k1 = std::min(k + 1, lastBand);
        const float f = pos - static_cast<float>(k);
        const float level = levels[k].load() * (1.0f - f) + levels[k1].load() * f;
        const float drive = level * 6.0f;
        const float energy = (drive < 1.0f ? drive : 1.0f) * 1.85f + 0.15f;   // NaN: full

        const float vx = (p.vx.load() + nextDraw(state) * 0.0018f * energy) * 0.84f;
        const float newX = x + vx;
        const float vy = (p.vy.load() + nextDraw(state) * 0.0018f * energy) * 0.84f;
        float newY = y + vy;
        newY += (homeRow(i) - newY) * 0.04f;

        p.vx = vx;
        p.vy = vy;
        p.x = limit(newX, 0.05f, 0.95f);
        p.y = limit(newY, 0.03f, 0.97f);
    }
    seed = state;
}

float SpatialMeter::randomDraw() {
    std::uint32_t state = seed.load();
    const float r = nextDraw(state);
    seed = state;
    return r;
}
