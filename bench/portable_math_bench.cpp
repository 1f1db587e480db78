#include "dsp/blocks/portable_math.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>

// Nanoseconds per call of the per-sample functions against the C runtime's float
// versions, over the ranges the engine feeds them. The calls are independent, so this is
// throughput, as in a block loop.
namespace {

template <typename Function>
void perCall(benchmark::State& state, Function function, float lo, float hi) {
    std::array<float, 256> inputs{};
    for (std::size_t i = 0; i < inputs.size(); ++i)
        inputs[i] = lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(inputs.size() - 1);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(function(inputs[i]));
        i = (i + 1) % inputs.size();
    }
}

// The crossfade weight's phase, the exciter's curve and its antiderivative.
constexpr float twoPi = 6.28318548f;

BENCHMARK_CAPTURE(perCall, portable_cos, [](float x) { return portable::cos(x); }, 0.0f, twoPi);
BENCHMARK_CAPTURE(perCall, std_cos, [](float x) { return std::cos(x); }, 0.0f, twoPi);
BENCHMARK_CAPTURE(perCall, portable_exp, [](float x) { return portable::exp(x); }, -8.72f, 0.0f);
BENCHMARK_CAPTURE(perCall, std_exp, [](float x) { return std::exp(x); }, -8.72f, 0.0f);
BENCHMARK_CAPTURE(perCall, portable_log1p, [](float x) { return portable::log1p(x); }, 1.6e-4f,
                  1.0f);
BENCHMARK_CAPTURE(perCall, std_log1p, [](float x) { return std::log1p(x); }, 1.6e-4f, 1.0f);
BENCHMARK_CAPTURE(perCall, portable_tanh, [](float x) { return portable::tanh(x); }, -3.64f, 4.36f);
BENCHMARK_CAPTURE(perCall, std_tanh, [](float x) { return std::tanh(x); }, -3.64f, 4.36f);

}  // namespace
