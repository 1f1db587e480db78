#pragma once

#include "dsp/engine/engine_settings.h"

// Every stage of every band at work (wide, deep, spread, phase recovery) with sub-bass mono
// on: the heaviest realistic load, shared by the benchmarks, the checks and the tests.
inline EngineSettings everyStageActive() {
    EngineSettings s;
    s.subMonoEnabled = 1;
    for (BandSettings& band : s.bands) {
        band = {1.7f, 0.5f, 0.6f, 1.0f, 0.0f};
    }
    return s;
}
