/*
 * Describes every host parameter in one table and does the conversions that depend on it. A
 * normalised value goes through engineValue to the engine and through normalisedFromEngine back,
 * while the typed-entry pair uses its own offset and scale, because the editor's units can differ
 * from the engine's. formatParameterDisplay picks its text by the kind of parameter, not by index.
 * A row's position is its parameter index, so rows must not be moved.
 */
#include "parameter_table.h"

#include <cstdio>
#include <cstring>

namespace {

// A band's seven, in their order within the group.
constexpr ParameterSpec bandSpec(const char* name, int offset) {
    // Offsets and scales are pairs of start and span, not minimum and maximum: gravity's -1 and 2
    // cover -1..+1.
    switch (offset) {
        // Width 0..2 (1 = unchanged); the host shows 100·v, the editor types 0..200 %.
        case param::width: return {name, "%", Shown::percent, 0.0f, 2.0f, true, 0.0f, 200.0f};
        case param::depth:
        case param::spread: return {name, "%", Shown::percent, 0.0f, 1.0f, true, 0.0f, 100.0f};
        // Phase recovery is the value itself, shown as a switch.
        case param::phase: return {name, "", Shown::onOff};
        // Gravity -1..+1, 0 = centre.
        case param::gravity: return {name, "%", Shown::gravityPercent, -1.0f, 2.0f, true, -100.0f, 200.0f};
        default: return {name, "", Shown::onOff};   // solo, mute
    }
}

// Takes the full parameter index and finds the place within the band: 22 gives (22 - 4) % 7 = 4,
// gravity.
constexpr ParameterSpec band(const char* name, int index) {
    return bandSpec(name, (index - param::firstBand) % param::bandStride);
}

}  // namespace

// constexpr, so the names below are constant-initialised too: no start-up order to mind.
constexpr ParameterSpec parameterSpecs[parameterCount] = {
    {"X_Low", "Hz", Shown::hertz, 40.0f, 3960.0f},
    {"X_High", "Hz", Shown::hertz, 500.0f, 17500.0f},
    {"SubFreq", "Hz", Shown::hertz, 20.0f, 280.0f, true, 20.0f, 280.0f},
    {"SubMono", "", Shown::onOff},
    band("L_Width", 4), band("L_Depth", 5), band("L_Sprd", 6), band("L_Phase", 7),
    band("L_Grav", 8), band("L_Solo", 9), band("L_Mute", 10),
    band("M_Width", 11), band("M_Depth", 12), band("M_Sprd", 13), band("M_Phase", 14),
    band("M_Grav", 15), band("M_Solo", 16), band("M_Mute", 17),
    band("H_Width", 18), band("H_Depth", 19), band("H_Sprd", 20), band("H_Phase", 21),
    band("H_Grav", 22), band("H_Solo", 23), band("H_Mute", 24),
    {"DryWet", "%", Shown::percent, 0.0f, 1.0f, true, 0.0f, 100.0f},
    {"Master", "dB", Shown::decibels, -12.0f, 24.0f, true, -12.0f, 24.0f},
    {"Bypass", "", Shown::bypass},
    {"SlotAB", "", Shown::slot},
};

// Repeats the names from the table in the same order. A new parameter needs an entry here too, or
// its name would be null.
const char* const parameterNames[parameterCount] = {
    parameterSpecs[0].name,  parameterSpecs[1].name,  parameterSpecs[2].name,  parameterSpecs[3].name,
    parameterSpecs[4].name,  parameterSpecs[5].name,  parameterSpecs[6].name,  parameterSpecs[7].name,
    parameterSpecs[8].name,  parameterSpecs[9].name,  parameterSpecs[10].name, parameterSpecs[11].name,
    parameterSpecs[12].name, parameterSpecs[13].name, parameterSpecs[14].name, parameterSpecs[15].name,
    parameterSpecs[16].name, parameterSpecs[17].name, parameterSpecs[18].name, parameterSpecs[19].name,
    parameterSpecs[20].name, parameterSpecs[21].name, parameterSpecs[22].name, parameterSpecs[23].name,
    parameterSpecs[24].name, parameterSpecs[25].name, parameterSpecs[26].name, parameterSpecs[27].name,
    parameterSpecs[28].name,
};

// Master at 0.75 gives -12 + 24 · 0.75 = 6 dB. The index is not checked.
float engineValue(int index, float v) {
    const ParameterSpec& p = parameterSpecs[index];
    return p.engineOffset + p.engineScale * v;
}

float normalisedFromEngine(int index, float engineValue) {
    const ParameterSpec& p = parameterSpecs[index];
    // No row has a scale of 0, and a new one must not either, because of this division.
    return (engineValue - p.engineOffset) / p.engineScale;
}

const char* parameterLabel(int index) { return parameterSpecs[index].label; }

float clampNormalised(float v) {
    float c = v < 1.0f ? v : 1.0f;   // NaN fails the test and becomes 1
    return c > 0.0f ? c : 0.0f;
}

void formatParameterDisplay(int index, float v, float engineReading, char (&text)[parameterTextBytes]) {
    char wide[32];
    switch (parameterSpecs[index].shown) {
        // Frequencies come from the engine rather than from v, since the coupled crossovers can
        // hold something other than what was set.
        case Shown::hertz: std::snprintf(wide, sizeof wide, "%.0f", static_cast<double>(engineReading)); break;
        case Shown::percent: std::snprintf(wide, sizeof wide, "%.1f", 100.0 * static_cast<double>(v)); break;
        case Shown::gravityPercent:
            // Maps 0..1 to -100..+100 with the sign shown: 0.36 gives "-28.0" and 0.5 gives
            // "+0.0".
            std::snprintf(wide, sizeof wide, "%+.1f", 100.0 * (2.0 * static_cast<double>(v) - 1.0));
            break;
        case Shown::decibels: std::snprintf(wide, sizeof wide, "%+.1f", static_cast<double>(engineReading)); break;
        // The display tests v > 0.5 while the engine switches at v >= 0.5.
        case Shown::onOff: std::snprintf(wide, sizeof wide, "%s", v > 0.5f ? "ON" : "OFF"); break;
        case Shown::bypass: std::snprintf(wide, sizeof wide, "%s", v > 0.5f ? "BYPASS" : "ACTIVE"); break;
        case Shown::slot: std::snprintf(wide, sizeof wide, "%s", v > 0.5f ? "B" : "A"); break;
    }
    // Seven bytes are copied whatever the length. A shorter text brings its own terminator along,
    // and the line below ends a longer one.
    std::memcpy(text, wide, parameterTextBytes - 1);
    text[parameterTextBytes - 1] = '\0';
}

// The editor passes only finite numbers; anything past either end of the range gives that end.
std::optional<float> normalisedFromDisplayValue(int index, float x) {
    // As unsigned, a negative index becomes a huge number, so one comparison covers both ends. It
    // has to come before the table lookup.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(parameterCount) || !parameterSpecs[index].typed) {
        return std::nullopt;
    }
    const ParameterSpec& p = parameterSpecs[index];
    // A typed width of 150 gives 0.75, and 500 is held at 1.
    return clampNormalised((x - p.typedOffset) / p.typedScale);
}

std::optional<float> displayValueFromNormalised(int index, float v) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(parameterCount) || !parameterSpecs[index].typed) {
        return std::nullopt;
    }
    const ParameterSpec& p = parameterSpecs[index];
    // Nothing is clamped on the way out. SubFreq at 0.5 gives 20 + 280 · 0.5 = 160 Hz.
    return p.typedOffset + p.typedScale * v;
}
