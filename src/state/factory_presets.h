#pragma once

#include <cstdint>

#include "dsp/engine/engine_settings.h"

// One factory program. Band widths, depths, spreads and phase recoveries are normalised
// (width 0.5 = unchanged); gravity is -1..+1; frequencies in Hz; master in dB.
struct FactoryPreset {
    const char16_t* name;
    struct Band {
        float width, depth, spread, phaseRecovery, gravity;
    } bands[3];
    float lowCrossoverHz;
    float highCrossoverHz;
    float subMonoHz;
    std::uint8_t subMonoEnabled;
    float dryWet;
    float masterDb;
};

constexpr int factoryPresetCount = 32;
extern const FactoryPreset factoryPresets[factoryPresetCount];

// The preset's sound in engine units (width 0..2), as the A/B slots hold it.
EngineSettings presetEngineSettings(const FactoryPreset& preset);
