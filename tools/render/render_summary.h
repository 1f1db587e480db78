#pragma once

#include <cstdint>
#include <string>

#include "common/built_in_material.h"
#include "common/stereo_analysis.h"

// Peak and RMS over both channels, in dBFS (-inf for silence is shown as -120).
struct SignalLevels {
    double peakDb = -120.0;
    double rmsDb = -120.0;
    double peak = 0.0;
};
SignalLevels measureLevels(const StereoBuffer& audio);

// The samples that are NaN or infinite: no level describes them.
std::int64_t countNonFinite(const StereoBuffer& audio);

// The summary printed after a render: levels, correlation and side/mid before and after,
// overall and per band at the given crossovers, and the warnings.
std::string renderSummary(const StereoBuffer& before, const StereoBuffer& after,
                          float lowCrossoverHz, float highCrossoverHz);
