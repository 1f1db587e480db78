#pragma once

#include <bit>
#include <cstdint>

// An infinity or a NaN from the host (a glitching plug-in upstream) would stay in every
// recursive filter, delay line and energy for good. The engine takes such a sample as
// silence, and a block whose output came out non-finite anyway (finite input so large that
// the filters overflow) as a sign that its states are lost.

// Whether x is an infinity or a NaN: all exponent bits set. Tested on the bits, so the
// block loops vectorise without fast-math.
inline bool isNonFinite(float x) {
    return (std::bit_cast<std::uint32_t>(x) & 0x7f800000u) == 0x7f800000u;
}

// The sample the engine takes in: itself, or silence when it is not finite.
inline float finiteOrSilence(float x) { return isNonFinite(x) ? 0.0f : x; }

// Whether any sample of the two channels is not finite.
inline bool anyNonFinite(const float* left, const float* right, int frames) {
    std::uint32_t found = 0;
    for (int i = 0; i < frames; ++i) {
        found |= static_cast<std::uint32_t>(isNonFinite(left[i])) |
                 static_cast<std::uint32_t>(isNonFinite(right[i]));
    }
    return found != 0;
}
