/*
 * Keeps two sets of engine settings and moves them between the slots and the live controls. The
 * slot in use may lag behind the controls: its values are captured when it is left or copied.
 */
#include "ab_slots.h"

#include "dsp/engine/spatial_controls.h"
#include "state/factory_presets.h"

void SlotSettings::store(const EngineSettings& s) {
    lowCrossoverHz = s.lowCrossoverHz;
    highCrossoverHz = s.highCrossoverHz;
    subMonoHz = s.subMonoHz;
    subMonoEnabled = s.subMonoEnabled;
    for (int b = 0; b < 3; ++b) {
        const BandSettings& band = s.bands[b];
        // The positions are the only link to load, which must read the five back in this order.
        bands[b] = {band.width, band.depth, band.spread, band.phaseRecovery, band.gravity};
    }
    dryWet = s.dryWet;
    masterDb = s.masterDb;
}

EngineSettings SlotSettings::load() const {
    EngineSettings s;
    s.lowCrossoverHz = lowCrossoverHz;
    s.highCrossoverHz = highCrossoverHz;
    s.subMonoHz = subMonoHz;
    s.subMonoEnabled = subMonoEnabled;
    for (int b = 0; b < 3; ++b) {
        s.bands[b] = {bands[b][0], bands[b][1], bands[b][2], bands[b][3], bands[b][4]};
    }
    s.dryWet = dryWet;
    s.masterDb = masterDb;
    return s;
}

void AbSlots::start() {
    currentSlot = 0;
    slotA.store(presetEngineSettings(factoryPresets[0]));
    slotB.store(presetEngineSettings(factoryPresets[1]));
}

void AbSlots::switchTo(bool toB, SpatialControls& controls) {
    const int target = toB ? 1 : 0;
    const int current = currentSlot;
    if (target == current) {
        return;
    }
    EngineSettings live;
    // Must come before applySettings, which overwrites the controls and would lose the edits made
    // in the slot being left.
    controls.captureSettings(live);
    (current == 0 ? slotA : slotB).store(live);
    currentSlot = target;
    controls.applySettings((target == 0 ? slotA : slotB).load());
}

void AbSlots::copyCurrent(const SpatialControls& controls) {
    EngineSettings live;
    controls.captureSettings(live);
    slotA.store(live);
    // With both slots equal, an immediate switch applies the same values again.
    slotB.store(live);
}
