#pragma once

#include <array>

#include "dsp/engine/crossover_bank.h"
#include "dsp/engine/spatial_controls.h"

// Solo: unsoloed bands get silence but keep running, so their tails ring out. Muted bands
// are processed too (they freeze themselves).
inline void silenceUnsoloedBands(const std::array<BandControls, 3>& bands, BandSplit& split) {
    const bool soloLow = bands[0].solo.load() != 0;
    const bool soloMid = bands[1].solo.load() != 0;
    const bool soloHigh = bands[2].solo.load() != 0;
    if (soloLow || soloMid || soloHigh) {
        if (!soloLow) {
            split.lowL = split.lowR = 0.0f;
        }
        if (!soloMid) {
            split.midL = split.midR = 0.0f;
        }
        if (!soloHigh) {
            split.highL = split.highR = 0.0f;
        }
    }
}
