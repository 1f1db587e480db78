// The editor's drawing under Wine: one full composition frame (static layer copied, live
// layer drawn with the meters, 240 particles and the knobs) at 1080 x 680 and at the compact
// 864 x 544, and the static layer alone, which is drawn once per size. Milliseconds per frame.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "bench_audio.h"
#include "editor/back_buffer.h"
#include "editor/canvas_gdiplus.h"
#include "editor/console_painter.h"
#include "editor/editor_window.h"
#include "plugin/editor_link.h"
#include "plugin/widener_plugin.h"

namespace {

// An instance with the demo's preset and a second of noise behind it, so the meters,
// particles and levels hold what a playing editor shows.
std::unique_ptr<WidenerPlugin> playingInstance() {
    auto plugin = std::make_unique<WidenerPlugin>();
    plugin->loadProgram(1);
    std::vector<float> outL(bench::blockFrames), outR(bench::blockFrames);
    for (unsigned b = 0; b < 100; ++b) {
        std::vector<float> inL = bench::noiseBlock(2 * b + 1), inR = bench::noiseBlock(2 * b + 2);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        plugin->processBlock(in, out, bench::blockFrames);
        plugin->engine.meter.animate();
    }
    plugin->editor.meterLevelLeft = 0.5f;
    plugin->editor.meterLevelRight = 0.45f;
    plugin->editor.correlationDisplay = 0.4f;
    return plugin;
}

void composeFrames(benchmark::State& state, int width, int height) {
    std::unique_ptr<WidenerPlugin> plugin = playingInstance();
    HDC screen = CreateCompatibleDC(nullptr);
    if (!composeFrame(*plugin, screen, width, height)) {
        state.SkipWithError("no drawing layers");
        return;
    }
    for (auto _ : state) {
        plugin->engine.meter.animate();   // what the timer does before each animated frame
        composeFrame(*plugin, screen, width, height);
    }
    state.counters["ms_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    releaseEditorResources(*plugin);
    DeleteDC(screen);
}

void BM_FullFrame(benchmark::State& state) { composeFrames(state, 1080, 680); }
void BM_CompactFrame(benchmark::State& state) { composeFrames(state, 864, 544); }

void BM_StaticLayer(benchmark::State& state) {
    auto plugin = std::make_unique<WidenerPlugin>();   // keeps GDI+ started, as an instance does
    HDC screen = CreateCompatibleDC(nullptr);
    BackBuffer layer;
    makeBackBuffer(layer, screen, 1080, 680);
    std::unique_ptr<Canvas> g = canvasOnDc(layer.dc);
    if (!g) {
        state.SkipWithError("no drawing layer");
        return;
    }
    g->setQuality(Quality::antiAlias);
    for (auto _ : state) {
        drawStaticLayer(*g);
    }
    state.counters["ms_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    g.reset();
    freeBackBuffer(layer);
    DeleteDC(screen);
}

}  // namespace

BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticLayer)->Unit(benchmark::kMillisecond);
