#pragma once

#include "parameter_table.h"

struct SpatialControls;
struct FactoryPreset;

// Writes the engine control of one parameter from its normalised value c (already clamped).
// Index 28 (SlotAB) is not an engine target: the caller switches slots.
void writeEngineTarget(SpatialControls& controls, int index, float c);

// What the engine currently holds as normalised values, for every index but SlotAB, without
// clamping. The crossovers are the effective ones.
void readEngineValues(const SpatialControls& controls, float (&values)[parameterCount]);

// The engine's values as a state text gives them back (recalledValue), for every index but
// SlotAB, written into the engine again in index order as a load writes them: afterwards the
// engine holds exactly what loading `values` gives. The caller snaps the smoothing.
void recallEngineValues(SpatialControls& controls, float (&values)[parameterCount]);

// What the engine holds for one index, in engine units: the effective crossovers, sub-mono
// Hz and master dB that display texts show, and every other target (switches as 0 or 1).
float engineReadingFor(const SpatialControls& controls, int index);

// A factory program's values as normalised parameter values, in the order a program load
// writes them: DryWet, the crossovers and sub-mono, the three bands, Master.
struct PresetValue {
    int index;
    float value;
};
constexpr int presetValueCount = 1 + 4 + 15 + 1;
void presetParameterValues(const FactoryPreset& preset, PresetValue (&values)[presetValueCount]);
