// Nanoseconds per stereo sample and the real-time factor at 48 kHz for the engine's
// typical settings. The engine runs with flush-to-zero set, as the audio frame runs it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "common/reference_settings.h"
#include "dsp/spatial_engine.h"
#include "platform/denormal_mode.h"
#include "state/factory_presets.h"

namespace {

constexpr int blockFrames = 512;
constexpr double sampleRate = 48000.0;

// Stereo noise at -6 dBFS: every filter and detector has something to do.
std::vector<float> noiseBlock(unsigned seed) {
    std::vector<float> x(blockFrames);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = (static_cast<float>(seed >> 8) * (1.0f / 8388608.0f) - 1.0f) * 0.5f;
    }
    return x;
}

void reportPerSample(benchmark::State& state) {
    const double samples = static_cast<double>(state.iterations()) * blockFrames;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    // ns per stereo sample = seconds per iteration / frames * 1e9; real time = 1 / (that * rate).
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter(samples / sampleRate, benchmark::Counter::kIsRate);
}

void runEngine(benchmark::State& state, const EngineSettings& settings, bool bypass) {
    auto engine = std::make_unique<SpatialEngine>();
    engine->prepare(static_cast<float>(sampleRate));
    engine->applySettings(settings);
    engine->output.bypass = bypass ? 1 : 0;
    const std::vector<float> left = noiseBlock(1), right = noiseBlock(2);
    std::vector<float> outL(blockFrames), outR(blockFrames);
    const ScopedFlushDenormals flush;
    for (auto _ : state) {
        for (int i = 0; i < blockFrames; ++i) {
            engine->processSample(left[i], right[i], outL[i], outR[i]);
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

void Transparent(benchmark::State& state) { runEngine(state, presetEngineSettings(factoryPresets[0]), false); }
void MasteringWideSilk(benchmark::State& state) { runEngine(state, presetEngineSettings(factoryPresets[1]), false); }
void EveryStageActive(benchmark::State& state) { runEngine(state, everyStageActive(), false); }
void Bypass(benchmark::State& state) { runEngine(state, everyStageActive(), true); }

void MeterAlone(benchmark::State& state) {
    auto engine = std::make_unique<SpatialEngine>();
    engine->prepare(static_cast<float>(sampleRate));
    const std::vector<float> left = noiseBlock(3), right = noiseBlock(4);
    const ScopedFlushDenormals flush;
    for (auto _ : state) {
        for (int i = 0; i < blockFrames; ++i) {
            engine->meter.processLanes(left[i], right[i], right[i], left[i]);
        }
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

}  // namespace

BENCHMARK(Transparent);
BENCHMARK(MasteringWideSilk);
BENCHMARK(EveryStageActive);
BENCHMARK(Bypass);
BENCHMARK(MeterAlone);

// The engine's size: the instance holds it directly, so it must stay well under a megabyte.
static_assert(sizeof(SpatialEngine) <= 1024 * 1024, "SpatialEngine must stay within 1 MiB");

BENCHMARK_MAIN();
