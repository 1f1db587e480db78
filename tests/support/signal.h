#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/engine/engine_settings.h"
#include "support/reference_settings.h"

struct SpatialEngine;
struct ReferenceEngine;

// Shared helpers for signal-level tests: tones, noise, levels.
namespace testsig {

std::vector<float> sine(double hz, double rate, int frames, double amplitude = 1.0, double phase = 0.0);
float rms(const std::vector<float>& x, int from = 0);
float peak(const std::vector<float>& x, int from = 0);
double toDb(double gain);
bool allFinite(const std::vector<float>& x);

// Deterministic white noise in [-1, 1), the same on every build.
struct Noise {
    std::uint32_t state = 22222u;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
};

// Stereo block of output from a per-sample stereo process.
struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};
using StereoProcess = std::function<void(float, float, float&, float&)>;
Stereo run(const StereoProcess& process, const std::vector<float>& left, const std::vector<float>& right);

// Correlation of two signals from sample `from` on: sum(LR) / sqrt(sum(L^2) sum(R^2)).
double correlation(const std::vector<float>& a, const std::vector<float>& b, int from = 0);

// An engine on the heap, prepared for a rate, with the given settings applied.
std::unique_ptr<SpatialEngine> makeEngine(float rate, const EngineSettings& settings = {});
std::unique_ptr<ReferenceEngine> makeReferenceEngine(float rate,
                                                     const EngineSettings& settings = {});

using ::everyStageActive;

}  // namespace testsig
