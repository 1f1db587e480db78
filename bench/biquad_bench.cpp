#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "dsp/blocks/biquad.h"

// Cost of the section every filter in the engine is built from, per sample: one section
// alone, and twenty in series as the crossover bank runs them.

namespace {

constexpr int blockSamples = 512;
constexpr float rateHz = 48000.0f;

// White noise from a fixed linear congruential generator, so every run filters the same block.
std::array<float, blockSamples> noiseBlock() {
    std::array<float, blockSamples> block{};
    std::uint32_t state = 12345u;
    for (float& x : block) {
        state = state * 1664525u + 1013904223u;
        x = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;   // [-1, 1)
    }
    return block;
}

void biquadProcess(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    std::array<Biquad, 20> chain{};
    for (int i = 0; i < sections; ++i) {
        designLowPass(chain[i], 400.0f + 500.0f * static_cast<float>(i), 0.70710677f, rateHz);
    }
    const std::array<float, blockSamples> input = noiseBlock();

    for (auto _ : state) {
        for (float x : input) {
            for (int i = 0; i < sections; ++i) {
                x = chain[i].process(x);
            }
            benchmark::DoNotOptimize(x);
        }
    }

    using benchmark::Counter;
    state.SetItemsProcessed(state.iterations() * blockSamples);
    // Inverted rate of samples: seconds per sample, scaled to nanoseconds.
    state.counters["ns_per_sample"] =
        Counter(blockSamples * 1e-9, Counter::kIsIterationInvariantRate | Counter::kInvert);
    // Seconds of 48 kHz audio filtered per second of work.
    state.counters["realtime_x"] =
        Counter(blockSamples / static_cast<double>(rateHz), Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(biquadProcess)->Name("Biquad/process")->ArgName("sections")->Arg(1)->Arg(20);
