#pragma once

#include <bit>
#include <cstdint>

// An infinity or a NaN from the host (a glitching plug-in upstream) would stay in every
// recursive filter, delay line and energy for good. The engine takes such a sample as
// silence, and a block whose output came out non-finite anyway, or beyond any level a sane
// input gives (finite input so large that the filters overflow, or ring out for seconds far
// above it), as a sign that its states are lost.

// Whether x is an infinity or a NaN: all exponent bits set. Tested on the bits, so the
// block loops vectorise without fast-math.
inline bool isNonFinite(float x) {
    return (std::bit_cast<std::uint32_t>(x) & 0x7f800000u) == 0x7f800000u;
}

// The sample the engine takes in: itself, or silence when it is not finite.
inline float finiteOrSilence(float x) { return isNonFinite(x) ? 0.0f : x; }

// +120 dBFS: the engine's gain (+12 dB of master, width, the exciter) makes no more than
// about +30 dB of any input, and a host that sends +60 dBFS is already broken.
constexpr float runawayLevel = 1e6f;

// Whether x is beyond runawayLevel or not finite: magnitudes compared as bit patterns order
// like the values, and every infinity and NaN lies above every finite value.
inline std::uint32_t isRunaway(float x) {
    constexpr std::uint32_t limit = std::bit_cast<std::uint32_t>(runawayLevel);
    return (std::bit_cast<std::uint32_t>(x) & 0x7fffffffu) > limit ? 1u : 0u;
}

// Whether any sample of the two channels is a runaway.
inline bool anyRunaway(const float* left, const float* right, int frames) {
    std::uint32_t found = 0;
    for (int i = 0; i < frames; ++i) {
        found |= isRunaway(left[i]) | isRunaway(right[i]);
    }
    return found != 0;
}

// The end of a block of an engine (the shipped one or the reference): when any output sample
// is a runaway, the block becomes silence and the engine and its meter clear their states,
// so the next block starts clean. True when it did.
template <typename Engine>
bool recoverEngineFromRunaway(Engine& engine, float* outL, float* outR, int frames) {
    if (!anyRunaway(outL, outR, frames)) {
        return false;
    }
    for (int i = 0; i < frames; ++i) {
        outL[i] = 0.0f;
        outR[i] = 0.0f;
    }
    engine.reset();
    engine.meter.resetForSilence();   // it took the block in as well
    return true;
}
