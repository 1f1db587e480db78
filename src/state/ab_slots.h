#pragma once

#include <array>

#include "dsp/engine/engine_settings.h"
#include "dsp/blocks/relaxed.h"

struct SpatialControls;

// One slot's settings as shared values: the host may switch slots through setParameter on
// any of its threads while the dispatcher loads a chunk that switches too, so every field is
// a relaxed value like the engine's own targets (a switch racing another may mix two
// snapshots, as two racing parameter writes would).
struct SlotSettings {
    SharedFloat lowCrossoverHz;
    SharedFloat highCrossoverHz;
    SharedFloat subMonoHz;
    SharedFlag subMonoEnabled;
    std::array<std::array<SharedFloat, 5>, 3> bands;   // width, depth, spread, phase, gravity
    SharedFloat dryWet;
    SharedFloat masterDb;

    void store(const EngineSettings& s);
    EngineSettings load() const;
};

// The A/B comparison slots. Solo, mute and bypass are not part of a slot.
struct AbSlots {
    SharedInt currentSlot = 0;   // 0 = A, 1 = B
    SlotSettings slotA;
    SlotSettings slotB;

    // Start values: A holds the first factory program, B the second, in engine units.
    void start();
    // Keeps the live settings in the slot being left and applies the other one (the smoothed
    // values jump). Nothing when the target slot is already in use.
    void switchTo(bool toB, SpatialControls& controls);
    // Duplicates the live settings of the slot in use into both slots.
    void copyCurrent(const SpatialControls& controls);
};
