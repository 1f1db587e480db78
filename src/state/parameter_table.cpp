#include "parameter_table.h"

#include <cstdio>
#include <cstring>

const char* const parameterNames[parameterCount] = {
    "X_Low",   "X_High",  "SubFreq", "SubMono",                                          //
    "L_Width", "L_Depth", "L_Sprd",  "L_Phase", "L_Grav", "L_Solo", "L_Mute",            //
    "M_Width", "M_Depth", "M_Sprd",  "M_Phase", "M_Grav", "M_Solo", "M_Mute",            //
    "H_Width", "H_Depth", "H_Sprd",  "H_Phase", "H_Grav", "H_Solo", "H_Mute",            //
    "DryWet",  "Master",  "Bypass",  "SlotAB",
};

namespace {

enum class Shown { hertz, percent, gravityPercent, decibels, onOff, bypass, slot };

Shown shownAs(int index) {
    switch (index) {
        case param::lowCrossover:
        case param::highCrossover:
        case param::subFrequency: return Shown::hertz;
        case param::subMono: return Shown::onOff;
        case param::dryWet: return Shown::percent;
        case param::master: return Shown::decibels;
        case param::bypass: return Shown::bypass;
        case param::slotAB: return Shown::slot;
        default: break;
    }
    switch ((index - param::firstBand) % param::bandStride) {
        case param::width:
        case param::depth:
        case param::spread: return Shown::percent;
        case param::gravity: return Shown::gravityPercent;
        default: return Shown::onOff;   // phase recovery is shown as a switch though it is a value
    }
}

}  // namespace

const char* parameterLabel(int index) {
    switch (shownAs(index)) {
        case Shown::hertz: return "Hz";
        case Shown::decibels: return "dB";
        case Shown::percent:
        case Shown::gravityPercent: return "%";
        default: return "";
    }
}

float clampNormalised(float v) {
    float c = v < 1.0f ? v : 1.0f;   // NaN fails the test and becomes 1
    return c > 0.0f ? c : 0.0f;
}

void formatParameterDisplay(int index, float v, float engineReading, char (&text)[parameterTextBytes]) {
    char wide[32];
    switch (shownAs(index)) {
        case Shown::hertz: std::snprintf(wide, sizeof wide, "%.0f", static_cast<double>(engineReading)); break;
        case Shown::percent: std::snprintf(wide, sizeof wide, "%.1f", 100.0 * static_cast<double>(v)); break;
        case Shown::gravityPercent:
            std::snprintf(wide, sizeof wide, "%+.1f", 100.0 * (2.0 * static_cast<double>(v) - 1.0));
            break;
        case Shown::decibels: std::snprintf(wide, sizeof wide, "%+.1f", static_cast<double>(engineReading)); break;
        // The display tests v > 0.5 while the engine switches at v >= 0.5.
        case Shown::onOff: std::snprintf(wide, sizeof wide, "%s", v > 0.5f ? "ON" : "OFF"); break;
        case Shown::bypass: std::snprintf(wide, sizeof wide, "%s", v > 0.5f ? "BYPASS" : "ACTIVE"); break;
        case Shown::slot: std::snprintf(wide, sizeof wide, "%s", v > 0.5f ? "B" : "A"); break;
    }
    std::memcpy(text, wide, parameterTextBytes - 1);
    text[parameterTextBytes - 1] = '\0';
}

std::optional<float> normalisedFromDisplayValue(int index, float x) {
    float v = 0.0f;
    if (index == param::subFrequency) {
        v = x > 300.0f ? 1.0f : ((x > 20.0f ? x : 20.0f) - 20.0f) / 280.0f;
    } else if (index == param::dryWet) {
        v = x > 100.0f ? 1.0f : (x > 0.0f ? x : 0.0f) / 100.0f;
    } else if (index == param::master) {
        const float db = x < -12.0f ? -12.0f : (x > 12.0f ? 12.0f : x);
        v = (db + 12.0f) / 24.0f;
    } else if (index >= param::firstBand && index < param::dryWet) {
        switch ((index - param::firstBand) % param::bandStride) {
            case param::width: v = x > 200.0f ? 1.0f : (x > 0.0f ? x : 0.0f) / 200.0f; break;
            case param::depth:
            case param::spread: v = x > 100.0f ? 1.0f : (x > 0.0f ? x : 0.0f) / 100.0f; break;
            case param::gravity: {
                const float g = x < -100.0f ? -100.0f : (x > 100.0f ? 100.0f : x);
                v = (g + 100.0f) / 200.0f;
                break;
            }
            default: return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    return clampNormalised(v);
}

std::optional<float> displayValueFromNormalised(int index, float v) {
    if (index == param::subFrequency) {
        return 20.0f + 280.0f * v;
    }
    if (index == param::dryWet) {
        return 100.0f * v;
    }
    if (index == param::master) {
        return 24.0f * v - 12.0f;
    }
    if (index >= param::firstBand && index < param::dryWet) {
        switch ((index - param::firstBand) % param::bandStride) {
            case param::width: return 200.0f * v;
            case param::depth:
            case param::spread: return 100.0f * v;
            case param::gravity: return 200.0f * v - 100.0f;
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}
