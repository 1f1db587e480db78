#pragma once

#include <optional>

// The 29 host parameters by index. The order is fixed: hosts automate by index and the state
// text stores the values in this order. Every value the host, the state text or the editor
// sees is normalised to 0..1; the engine works in its own units (see parameter_engine.h).
constexpr int parameterCount = 29;

namespace param {
constexpr int lowCrossover = 0;
constexpr int highCrossover = 1;
constexpr int subFrequency = 2;
constexpr int subMono = 3;
constexpr int firstBand = 4;   // low band 4..10, mid 11..17, high 18..24
constexpr int bandStride = 7;
// Offsets within a band's group of seven.
constexpr int width = 0;
constexpr int depth = 1;
constexpr int spread = 2;
constexpr int phase = 3;
constexpr int gravity = 4;
constexpr int solo = 5;
constexpr int mute = 6;
constexpr int dryWet = 25;
constexpr int master = 26;
constexpr int bypass = 27;
constexpr int slotAB = 28;

constexpr int bandParameter(int band, int offset) { return firstBand + band * bandStride + offset; }
}  // namespace param

// How the host's display text shows a value.
enum class Shown { hertz, percent, gravityPercent, decibels, onOff, bypass, slot };

// One parameter as every boundary sees it. Its value in engine units is
// engineOffset + engineScale·v for the normalised v (switches and SlotAB: unused), and in
// the editor's typed entry typedOffset + typedScale·v where `typed` is set.
struct ParameterSpec {
    const char* name;
    const char* label;   // the unit the host shows beside the display text
    Shown shown;
    float engineOffset = 0.0f;
    float engineScale = 1.0f;
    bool typed = false;
    float typedOffset = 0.0f;
    float typedScale = 1.0f;
};
extern const ParameterSpec parameterSpecs[parameterCount];

// A normalised value in engine units and back (no clamping).
float engineValue(int index, float v);
float normalisedFromEngine(int index, float engineValue);

extern const char* const parameterNames[parameterCount];
// The unit the host shows beside the display text.
const char* parameterLabel(int index);

// A normalised value as every set path stores it: NaN and values from 1 up give 1, values
// below 0 (and -0) give 0.
float clampNormalised(float v);

// The host's display text of a parameter, cut to the host limit of 7 characters.
// `engineReading` is what the engine holds for the indexes that show engine values (the
// effective crossovers and sub-mono frequency in Hz, the master gain in dB); others ignore it.
constexpr int parameterTextBytes = 8;
void formatParameterDisplay(int index, float v, float engineReading, char (&text)[parameterTextBytes]);

// The editor's typed entry in real units (Hz, %, dB) as a normalised value; nothing for the
// parameters that cannot be typed (crossovers, switches).
std::optional<float> normalisedFromDisplayValue(int index, float x);
// The other way: a normalised value in the typed entry's units, for the same parameters.
// Widths are typed as 0..200 % (100 = unchanged) while the host's display shows 100·v.
std::optional<float> displayValueFromNormalised(int index, float v);
