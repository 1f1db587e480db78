// The plug-in's frame against the engine alone: nanoseconds per stereo sample through the
// descriptor's processReplacing (512-frame blocks, the engine's typical settings), the cost
// per sample of a sleeping effect, the host shield's guard around processBlock against the
// bare call, and the chunk opcodes' and setParameter's times.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_audio.h"
#include "dsp/engine/spatial_engine.h"
#include "platform/denormal_mode.h"
#include "platform/environment.h"
#include "plugin/effect_descriptor.h"
#include "shield/host_shield.h"
#include "plugin/widener_plugin.h"
#include "state/factory_presets.h"
#include "vst2/vst2_abi.h"

namespace {

using bench::blockFrames;
using bench::noiseBlock;
using bench::reportPerSample;
using bench::sampleRate;
constexpr int preset = 1;   // "Mastering Wide Silk"

std::intptr_t quietHost(vst2::AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float) { return 0; }

// An instance forms its session-file path, which creates folders: keep them out of the
// user's profile (the Windows build runs in Wine's own profile anyway).
vst2::AEffect* createBenchEffect() {
#ifndef _WIN32
    static const bool isolated = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vz-bench-profile";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        setEnvironmentVariable("XDG_CONFIG_HOME", folder.string().c_str());
        return true;
    }();
    (void)isolated;
#endif
    return createEffect(quietHost);
}

struct BenchEffect {
    vst2::AEffect* fx = createBenchEffect();
    BenchEffect() {
        fx->dispatcher(fx, vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
        fx->dispatcher(fx, vst2::effSetProgram, 0, preset, nullptr, 0.0f);
        fx->dispatcher(fx, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    ~BenchEffect() { fx->dispatcher(fx, vst2::effClose, 0, 0, nullptr, 0.0f); }
    BenchEffect(const BenchEffect&) = delete;
    BenchEffect& operator=(const BenchEffect&) = delete;
};

// The same settings on the engine alone.
void EngineAlone(benchmark::State& state) { bench::runEngine(state, presetEngineSettings(factoryPresets[preset])); }

// The whole audio callback: pointer checks, the handshake count, the denormal mode, the
// silence scans and the engine.
void ProcessReplacing(benchmark::State& state) {
    BenchEffect effect;
    std::vector<float> left = noiseBlock(1, 0.5f), right = noiseBlock(2, 0.5f);
    std::vector<float> outL(blockFrames), outR(blockFrames);
    float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    for (auto _ : state) {
        effect.fx->processReplacing(effect.fx, inputs, outputs, blockFrames);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

// Silent input after the engine has gone to sleep: only the input scan is left.
void ProcessReplacingAsleep(benchmark::State& state) {
    BenchEffect effect;
    std::vector<float> left(blockFrames, 0.0f), right(blockFrames, 0.0f);
    std::vector<float> outL(blockFrames), outR(blockFrames);
    float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    for (int block = 0; block < 2000; ++block) {   // the preset's tail dies away, then 50 blocks
        effect.fx->processReplacing(effect.fx, inputs, outputs, blockFrames);
    }
    for (auto _ : state) {
        effect.fx->processReplacing(effect.fx, inputs, outputs, blockFrames);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

// processBlock as the audio frame calls it, inside the shield's guard, and bare: the guard
// must cost nothing measurable on the normal path.
void runProcessBlock(benchmark::State& state, bool guarded) {
    BenchEffect effect;
    WidenerPlugin* plugin = instanceOf(effect.fx);
    std::vector<float> left = noiseBlock(1, 0.5f), right = noiseBlock(2, 0.5f);
    std::vector<float> outL(blockFrames), outR(blockFrames);
    float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    auto work = [&] { plugin->processBlock(inputs, outputs, blockFrames); };
    for (auto _ : state) {
        if (guarded) {
            benchmark::DoNotOptimize(shielded(shieldComponent::processReplacing, work));
        } else {
            work();
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}
void ProcessBlockGuarded(benchmark::State& state) { runProcessBlock(state, true); }
void ProcessBlockUnguarded(benchmark::State& state) { runProcessBlock(state, false); }

// The guard alone around an empty work: its whole cost per call.
void GuardAroundNothing(benchmark::State& state) {
    int calls = 0;
    auto work = [&] { benchmark::DoNotOptimize(++calls); };
    for (auto _ : state) {
        benchmark::DoNotOptimize(shielded(shieldComponent::processReplacing, work));
    }
}

void GetChunk(benchmark::State& state) {
    BenchEffect effect;
    for (auto _ : state) {
        void* data = nullptr;
        benchmark::DoNotOptimize(effect.fx->dispatcher(effect.fx, vst2::effGetChunk, 0, 0, &data, 0.0f));
        benchmark::DoNotOptimize(data);
    }
}

void SetChunkText(benchmark::State& state) {
    BenchEffect effect;
    void* data = nullptr;
    const std::intptr_t size = effect.fx->dispatcher(effect.fx, vst2::effGetChunk, 0, 0, &data, 0.0f);
    std::string text(static_cast<const char*>(data), static_cast<std::size_t>(size));
    for (auto _ : state) {
        benchmark::DoNotOptimize(effect.fx->dispatcher(effect.fx, vst2::effSetChunk, 0, size, text.data(), 0.0f));
    }
}

void SetChunkBinary(benchmark::State& state) {
    BenchEffect effect;
    float values[29];
    for (int i = 0; i < 29; ++i) {
        values[i] = static_cast<float>(i % 10) / 10.0f;
    }
    values[28] = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(effect.fx->dispatcher(effect.fx, vst2::effSetChunk, 0, sizeof values, values, 0.0f));
    }
}

// The host's setParameter as automation sends it, a new value each call: a band value, and
// the low crossover (which designs the crossover's sections anew).
void runSetParameter(benchmark::State& state, std::int32_t index) {
    BenchEffect effect;
    int n = 0;
    for (auto _ : state) {
        n = n == 999 ? 0 : n + 1;
        effect.fx->setParameter(effect.fx, index, 0.1234567f + static_cast<float>(n) * 0.0007f);
    }
}
void SetParameterBand(benchmark::State& state) { runSetParameter(state, 11); }
void SetParameterCrossover(benchmark::State& state) { runSetParameter(state, 0); }

BENCHMARK(EngineAlone);
BENCHMARK(ProcessReplacing);
BENCHMARK(ProcessReplacingAsleep);
BENCHMARK(ProcessBlockUnguarded);
BENCHMARK(ProcessBlockGuarded);
BENCHMARK(GuardAroundNothing);
BENCHMARK(GetChunk);
BENCHMARK(SetChunkText);
BENCHMARK(SetChunkBinary);
BENCHMARK(SetParameterBand);
BENCHMARK(SetParameterCrossover);

}  // namespace
