#pragma once

#include <string>

#include "common/built_in_material.h"

// How wide and how mono-safe a stereo signal is, overall and per band.
struct StereoMeasure {
    double correlation = 1.0;       // sum(LR) / sqrt(sum(L^2) sum(R^2)); 1 for silence
    double sideToMidDb = -120.0;    // side energy over mid energy
};

struct StereoReport {
    StereoMeasure overall;
    StereoMeasure bands[3];   // low, mid, high
};

// Bands are split with the engine's own Linkwitz-Riley crossover at the given frequencies.
StereoReport analyseStereo(const StereoBuffer& audio, float lowCrossoverHz, float highCrossoverHz);

// A small table of before/after figures for a terminal.
std::string formatComparison(const StereoReport& before, const StereoReport& after);
