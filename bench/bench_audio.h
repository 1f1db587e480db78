#pragma once

// What the benchmarks share: the block size and rate they report at, their test signal and
// the per-sample figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/engine/spatial_engine.h"
#include "platform/denormal_mode.h"

namespace bench {

constexpr int blockFrames = 512;
constexpr double sampleRate = 48000.0;

// White noise, -6 dBFS by default: every filter and detector has something to do.
inline std::vector<float> noiseBlock(unsigned seed, float level = 0.5f) {
    std::vector<float> x(blockFrames);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = (static_cast<float>(seed >> 8) * (1.0f / 8388608.0f) - 1.0f) * level;
    }
    return x;
}

// ns per stereo sample (printed with a stray "s" by the rate counter) and real-time factor.
inline void reportPerSample(benchmark::State& state) {
    const double samples = static_cast<double>(state.iterations()) * blockFrames;
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(samples / sampleRate, benchmark::Counter::kIsRate);
}

// The engine alone with the given settings, with flush-to-zero set as the audio frame sets it:
// sample by sample, or in host blocks as the plug-in drives it.
inline void runEngine(benchmark::State& state, const EngineSettings& settings, bool bypass = false,
                      bool inBlocks = false) {
    auto engine = std::make_unique<SpatialEngine>();
    engine->prepare(static_cast<float>(sampleRate));
    engine->applySettings(settings);
    engine->controls.output.bypass = bypass ? 1 : 0;
    const std::vector<float> left = noiseBlock(1), right = noiseBlock(2);
    std::vector<float> outL(blockFrames), outR(blockFrames);
    const ScopedFlushDenormals flush;
    for (auto _ : state) {
        if (inBlocks) {
            engine->processBlock(left.data(), right.data(), outL.data(), outR.data(), blockFrames);
        } else {
            for (int i = 0; i < blockFrames; ++i) {
                engine->processSample(left[i], right[i], outL[i], outR[i]);
            }
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

}  // namespace bench
