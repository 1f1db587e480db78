/*
 * Translates between the normalised parameter values and the engine's controls. writeEngineTarget
 * and engineReadingFor are the two directions for a single index, and both find a band control by
 * dividing the index into band and offset. readEngineValues and recallEngineValues run them over
 * the whole table, while presetParameterValues builds its list from a factory program without
 * touching the engine. SlotAB has no control here, so its value is left to the caller.
 */
#include "parameter_engine.h"

#include "dsp/engine/spatial_controls.h"
#include "state/factory_presets.h"
#include "state/state_text.h"

namespace {
// Exactly 0.5 counts as on; NaN fails the comparison and gives off.
std::uint8_t switchOn(float c) { return c >= 0.5f ? 1 : 0; }
}  // namespace

void writeEngineTarget(SpatialControls& controls, int index, float c) {
    // e is in engine units; the switches and the phase recovery below use c instead.
    const float e = engineValue(index, c);
    switch (index) {
        // The pair is coupled in the engine: each side hands over the other's effective value.
        case param::lowCrossover:
            controls.setCrossover(e, controls.crossover.highCrossoverHz);
            return;
        case param::highCrossover:
            controls.setCrossover(controls.crossover.lowCrossoverHz, e);
            return;
        case param::subFrequency: controls.subMono.setFrequency(e); return;
        case param::subMono: controls.subMono.enabled = switchOn(c); return;
        case param::dryWet: controls.output.dryWet = e; return;
        case param::master: controls.output.masterDb = e; return;
        case param::bypass: controls.output.bypass = switchOn(c); return;
        default: break;
    }
    // Lets through only 4..24, the three band groups. SlotAB (28) ends here without writing
    // anything.
    if (index < param::firstBand || index >= param::dryWet) {
        return;
    }
    // Index 19, for example, is 15 past the first band: 15 / 7 = 2 is the high band and 15 % 7 = 1
    // its depth.
    BandControls& band = controls.bands[(index - param::firstBand) / param::bandStride];
    switch ((index - param::firstBand) % param::bandStride) {
        case param::width: band.width = e; break;
        case param::depth: band.depth = e; break;
        case param::spread: band.spread = e; break;
        case param::phase: band.phaseRecovery = c; break;   // the value itself, not a switch
        case param::gravity: band.gravity = e; break;
        case param::solo: band.solo = switchOn(c); break;
        case param::mute: band.mute = switchOn(c); break;
        default: break;
    }
}

float engineReadingFor(const SpatialControls& controls, int index) {
    switch (index) {
        case param::lowCrossover: return controls.crossover.lowCrossoverHz;
        case param::highCrossover: return controls.crossover.highCrossoverHz;
        case param::subFrequency: return controls.subMono.monoHz;
        case param::subMono: return controls.subMono.enabled != 0 ? 1.0f : 0.0f;
        case param::dryWet: return controls.output.dryWet;
        case param::master: return controls.output.masterDb;
        case param::bypass: return controls.output.bypass != 0 ? 1.0f : 0.0f;
        case param::slotAB: return 0.0f;   // the caller's: the slot in use
        default: break;
    }
    // There is no range check on this path: the index must be one of the table's, as 29 would
    // already give band 3 of 0..2.
    const BandControls& band = controls.bands[(index - param::firstBand) / param::bandStride];
    switch ((index - param::firstBand) % param::bandStride) {
        case param::width: return band.width;
        case param::depth: return band.depth;
        case param::spread: return band.spread;
        case param::phase: return band.phaseRecovery;
        case param::gravity: return band.gravity;
        case param::solo: return band.solo != 0 ? 1.0f : 0.0f;
        default: return band.mute != 0 ? 1.0f : 0.0f;
    }
}

void readEngineValues(const SpatialControls& controls, float (&values)[parameterCount]) {
    for (int i = 0; i < parameterCount; ++i) {
        // The SlotAB entry is only converted from the placeholder 0, so the caller has to set it
        // afterwards.
        values[i] = normalisedFromEngine(i, engineReadingFor(controls, i));
    }
}

void recallEngineValues(SpatialControls& controls, float (&values)[parameterCount]) {
    // Everything is read before the first write, because writing one crossover hands the engine
    // the pair and may move the other.
    readEngineValues(controls, values);
    // Stops before SlotAB, covering 0..27, so solo, mute and bypass are rewritten too.
    for (int i = 0; i < param::slotAB; ++i) {
        values[i] = recalledValue(values[i]);
        // Writes the rounded value that the array now holds, so the engine and the caller's copy
        // agree on what was recalled.
        writeEngineTarget(controls, i, values[i]);
    }
}

void presetParameterValues(const FactoryPreset& preset, PresetValue (&values)[presetValueCount]) {
    // Counts the entries put so far. The calls below must add up to presetValueCount, 5 + 3 * 5 +
    // 1 = 21, since put does not check the array's end.
    int n = 0;
    // Each as a state text gives it back, so that a saved program reloads to what it played.
    auto put = [&](int index, float v) { values[n++] = {index, recalledValue(v)}; };
    // The table stores frequencies, gravity and master in engine units, the rest normalised.
    auto putEngine = [&](int index, float e) { put(index, normalisedFromEngine(index, e)); };
    put(param::dryWet, preset.dryWet);
    putEngine(param::lowCrossover, preset.lowCrossoverHz);
    putEngine(param::highCrossover, preset.highCrossoverHz);
    putEngine(param::subFrequency, preset.subMonoHz);
    put(param::subMono, preset.subMonoEnabled != 0 ? 1.0f : 0.0f);
    // Solo and mute get no entry, nor do Bypass and SlotAB, so the list says nothing about them.
    for (int b = 0; b < 3; ++b) {
        const FactoryPreset::Band& band = preset.bands[b];
        put(param::bandParameter(b, param::width), band.width);
        put(param::bandParameter(b, param::depth), band.depth);
        put(param::bandParameter(b, param::spread), band.spread);
        put(param::bandParameter(b, param::phase), band.phaseRecovery);
        // Gravity is the one band value stored in engine units; a width of 0.5 is already
        // normalised and goes through put.
        putEngine(param::bandParameter(b, param::gravity), band.gravity);
    }
    putEngine(param::master, preset.masterDb);
}
