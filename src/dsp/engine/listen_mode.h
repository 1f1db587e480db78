#pragma once

#include <cstdint>

#include "dsp/engine/non_finite_guard.h"

// The monitoring switches at the very end of the audio path. They change what the user hears,
// never what the instance stores: no parameter, program, state text or session holds them.
namespace listen {
constexpr std::uint8_t mono = 1u << 0;    // both outputs carry (L + R) / 2
constexpr std::uint8_t delta = 1u << 1;   // the output minus the input of the same samples
constexpr std::uint8_t all = mono | delta;
}   // namespace listen

// Applies the switches in `mode` to one block's final output, in place. `inL`/`inR` are the
// samples the output was made from (read only for delta; they may be the output buffers
// themselves, which then gives silence). Delta subtracts the input as the engine takes it in,
// so a non-finite host sample gives no non-finite output. With both switches off it returns
// before touching anything, so the output stays exactly as the engine wrote it.
//
// Each sample reads both inputs and both outputs before it writes, so any aliasing of the four
// buffers at the same positions is safe. The switch is tested once per block, not per sample.
inline void applyListening(std::uint8_t mode, const float* inL, const float* inR, float* outL,
                           float* outR, int frames) {
    switch (mode & listen::all) {
        case listen::mono:
            for (int i = 0; i < frames; ++i) {
                const float m = (outL[i] + outR[i]) * 0.5f;
                outL[i] = m;
                outR[i] = m;
            }
            return;
        case listen::delta:
            for (int i = 0; i < frames; ++i) {
                const float l = outL[i] - finiteOrSilence(inL[i]);
                const float r = outR[i] - finiteOrSilence(inR[i]);
                outL[i] = l;
                outR[i] = r;
            }
            return;
        case listen::all:
            for (int i = 0; i < frames; ++i) {
                const float m =
                    ((outL[i] - finiteOrSilence(inL[i])) + (outR[i] - finiteOrSilence(inR[i]))) *
                    0.5f;
                outL[i] = m;
                outR[i] = m;
            }
            return;
        default: return;
    }
}
