#pragma once

#include <array>
#include <cstdint>

#include "editor/editor_state.h"
#include "editor/listen_switches.h"
#include "editor/particle_field.h"
#include "editor/update_status.h"
#include "state/parameter_table.h"

// What one painted frame shows, gathered from the instance just before painting: engine
// targets in engine units, normalised parameter values, program and slot, shield and vault
// flags, and the editor's own state. The particles are read in place.
struct BandView {
    float width = 1.0f;   // 0..2
    float depth = 0.0f;
    float spread = 0.0f;
    float phaseRecovery = 0.0f;
    float gravity = 0.0f;   // -1..+1
    bool solo = false;
    bool mute = false;
};

struct ConsoleView {
    float paramValues[parameterCount] = {};
    BandView bands[3];   // engine order: low, mid, high
    float lowCrossoverHz = 260.0f;
    float highCrossoverHz = 4000.0f;
    float subMonoHz = 100.0f;
    bool subMonoEnabled = false;
    float dryWet = 1.0f;
    float masterDb = 0.0f;
    bool bypass = false;
    std::int32_t currentProgram = 0;
    const char16_t* presetName = u"";   // the name of currentProgram, clamped to the table
    std::int32_t currentSlot = 0;
    bool shieldTripped = false;
    bool vaultAvailable = false;
    ListenSwitches listening;
    UpdateStatus update;
    const EditorState* editor = nullptr;
    const std::array<FieldParticle, fieldParticleCount>* particles = nullptr;
};
