#pragma once

#include <cstdint>

// The sound of one A/B slot in engine units. Solo, mute and bypass are not part of it.
struct BandSettings {
    float width = 1.0f;   // 0..2, 1 = unchanged
    float depth = 0.0f;
    float spread = 0.0f;
    float phaseRecovery = 0.0f;
    float gravity = 0.0f;   // -1..+1

    bool operator==(const BandSettings&) const = default;
};

struct EngineSettings {
    float lowCrossoverHz = 260.0f;
    float highCrossoverHz = 4000.0f;
    float subMonoHz = 100.0f;
    std::uint8_t subMonoEnabled = 0;
    BandSettings bands[3];
    float dryWet = 1.0f;
    float masterDb = 0.0f;

    bool operator==(const EngineSettings&) const = default;
};
