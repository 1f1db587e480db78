// Nanoseconds per stereo sample and the real-time factor at 48 kHz for the engine's
// typical settings. The engine runs with flush-to-zero set, as the audio frame runs it.
#include <memory>
#include <vector>

#include "bench_audio.h"
#include "support/reference_settings.h"
#include "dsp/engine/spatial_engine.h"
#include "platform/denormal_mode.h"
#include "state/factory_presets.h"

namespace {

using bench::blockFrames;
using bench::runEngine;

void Transparent(benchmark::State& state) { runEngine(state, presetEngineSettings(factoryPresets[0]), false); }
void MasteringWideSilk(benchmark::State& state) { runEngine(state, presetEngineSettings(factoryPresets[1]), false); }
void EveryStageActive(benchmark::State& state) { runEngine(state, everyStageActive(), false); }
void Bypass(benchmark::State& state) { runEngine(state, everyStageActive(), true); }
void TransparentBlock(benchmark::State& state) { runEngine(state, presetEngineSettings(factoryPresets[0]), false, true); }
void MasteringWideSilkBlock(benchmark::State& state) { runEngine(state, presetEngineSettings(factoryPresets[1]), false, true); }
void EveryStageActiveBlock(benchmark::State& state) { runEngine(state, everyStageActive(), false, true); }
void BypassBlock(benchmark::State& state) { runEngine(state, everyStageActive(), true, true); }

// The block path while the crossovers and the mono frequency glide all the time (their
// targets flip every block), the audio thread designing the sections at every step.
void EveryStageActiveGlidingBlock(benchmark::State& state) {
    auto engine = std::make_unique<SpatialEngine>();
    engine->prepare(static_cast<float>(bench::sampleRate));
    engine->applySettings(everyStageActive());
    const std::vector<float> left = bench::noiseBlock(1), right = bench::noiseBlock(2);
    std::vector<float> outL(blockFrames), outR(blockFrames);
    const ScopedFlushDenormals flush;
    bool up = false;
    for (auto _ : state) {
        up = !up;
        engine->setCrossover(up ? 4000.0f : 40.0f, up ? 18000.0f : 500.0f);
        engine->controls.subMono.setFrequency(up ? 300.0f : 20.0f);
        engine->processBlock(left.data(), right.data(), outL.data(), outR.data(), blockFrames);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    bench::reportPerSample(state);
}

void MeterAlone(benchmark::State& state) {
    auto engine = std::make_unique<SpatialEngine>();
    engine->prepare(static_cast<float>(bench::sampleRate));
    const std::vector<float> left = bench::noiseBlock(3), right = bench::noiseBlock(4);
    const ScopedFlushDenormals flush;
    for (auto _ : state) {
        for (int i = 0; i < blockFrames; ++i) {
            engine->meter.processSample(left[i], right[i], right[i], left[i]);
        }
        benchmark::ClobberMemory();
    }
    bench::reportPerSample(state);
}

// The meter as processBlock drives it, a host block at a time.
void MeterAloneBlock(benchmark::State& state) {
    auto engine = std::make_unique<SpatialEngine>();
    engine->prepare(static_cast<float>(bench::sampleRate));
    const std::vector<float> left = bench::noiseBlock(3), right = bench::noiseBlock(4);
    const ScopedFlushDenormals flush;
    for (auto _ : state) {
        engine->meter.processChunk(left.data(), right.data(), right.data(), left.data(),
                                   blockFrames, engine->bandLanes.useWide,
                                   engine->bandLanes.useWider);
        benchmark::ClobberMemory();
    }
    bench::reportPerSample(state);
}

}  // namespace

BENCHMARK(Transparent);
BENCHMARK(MasteringWideSilk);
BENCHMARK(EveryStageActive);
BENCHMARK(Bypass);
BENCHMARK(MeterAlone);
BENCHMARK(TransparentBlock);
BENCHMARK(MasteringWideSilkBlock);
BENCHMARK(EveryStageActiveBlock);
BENCHMARK(EveryStageActiveGlidingBlock);
BENCHMARK(BypassBlock);
BENCHMARK(MeterAloneBlock);

// The engine's size: the instance holds it directly, so it must stay well under a megabyte.
static_assert(sizeof(SpatialEngine) <= 1024 * 1024, "SpatialEngine must stay within 1 MiB");

BENCHMARK_MAIN();
