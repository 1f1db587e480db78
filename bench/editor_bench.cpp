// The editor's drawing under Wine: one full composition frame (static layer copied, live
// layer drawn with the meters, 240 particles and the knobs) at 1080 x 680 and at the compact
// 864 x 544, and the static layer alone, which is drawn once per size. Milliseconds per frame.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bench_audio.h"
#include "editor/back_buffer.h"
#include "canvas/canvas_gdiplus.h"
#include "editor/console_painter.h"
#include "editor/editor_window.h"
#include "editor/frame_composition.h"
#include "plugin/editor_host.h"
#include "plugin/widener_plugin.h"

namespace {

// An instance with the demo's preset and a second of noise behind it, so the meters,
// particles and levels hold what a playing editor shows, with its editor host and a session
// composed on a memory device context.
struct PlayingConsole {
    PlayingConsole()
        : plugin(std::make_unique<WidenerPlugin>()), host(*plugin), session(host.state, host) {
        plugin->loadProgram(1);
        std::vector<float> outL(bench::blockFrames), outR(bench::blockFrames);
        for (unsigned b = 0; b < 100; ++b) {
            std::vector<float> inL = bench::noiseBlock(2 * b + 1), inR = bench::noiseBlock(2 * b + 2);
            float* in[2] = {inL.data(), inR.data()};
            float* out[2] = {outL.data(), outR.data()};
            plugin->processBlock(in, out, bench::blockFrames);
            host.animate();
        }
        host.state.meterLevelLeft = 0.5f;
        host.state.meterLevelRight = 0.45f;
        host.state.correlationDisplay = 0.4f;
    }
    ~PlayingConsole() { releaseEditorResources(session); }
    std::unique_ptr<WidenerPlugin> plugin;
    EditorHost host;
    EditorSession session;
};

void composeFrames(benchmark::State& state, int width, int height) {
    PlayingConsole console;
    HDC screen = CreateCompatibleDC(nullptr);
    if (!composeFrame(console.session, screen, width, height)) {
        state.SkipWithError("no drawing layers");
        return;
    }
    bool odd = false;
    for (auto _ : state) {
        // What the timer does before each animated frame; the meters and the correlation
        // readout move every frame as they do while audio plays.
        console.host.animate();
        odd = !odd;
        console.host.state.meterLevelLeft = odd ? 0.5f : 0.55f;
        console.host.state.meterLevelRight = odd ? 0.45f : 0.4f;
        console.host.state.correlationDisplay = odd ? 0.4f : 0.3f;
        composeFrame(console.session, screen, width, height);
    }
    state.counters["ms_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DeleteDC(screen);
}

void BM_FullFrame(benchmark::State& state) { composeFrames(state, 1080, 680); }
void BM_CompactFrame(benchmark::State& state) { composeFrames(state, 864, 544); }

void BM_StaticLayer(benchmark::State& state) {
    auto plugin = std::make_unique<WidenerPlugin>();
    EditorHost host(*plugin);   // keeps GDI+ started, as an instance's editor host does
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


// Forwards every call to the GDI+ canvas and tallies, per kind of operation, how many calls
// one live frame makes and how long they take: where the frame time goes.
class TimingCanvas final : public Canvas {
public:
    enum Kind { fills, strokes, texts, bitmaps, state, kinds };
    static constexpr const char* names[kinds] = {"fill", "stroke", "text", "bitmap", "state"};
    explicit TimingCanvas(Canvas& target) : to(target) {}
    std::array<long, kinds> calls{};
    std::array<double, kinds> seconds{};

    void fillPath(const Path& p, const Brush& b) override { timed(fills, [&] { to.fillPath(p, b); }); }
    void strokePath(const Path& p, const Pen& q) override { timed(strokes, [&] { to.strokePath(p, q); }); }
    void fillRect(const RectF& r, const Brush& b) override { timed(fills, [&] { to.fillRect(r, b); }); }
    void strokeRect(const RectF& r, const Pen& q) override { timed(strokes, [&] { to.strokeRect(r, q); }); }
    void fillEllipse(const RectF& r, const Brush& b) override { timed(fills, [&] { to.fillEllipse(r, b); }); }
    void strokeEllipse(const RectF& r, const Pen& q) override { timed(strokes, [&] { to.strokeEllipse(r, q); }); }
    void strokeLine(PointF a, PointF b, const Pen& q) override { timed(strokes, [&] { to.strokeLine(a, b, q); }); }
    void strokeArc(const RectF& r, float a, float s, const Pen& q) override {
        timed(strokes, [&] { to.strokeArc(r, a, s, q); });
    }
    void fillDiscs(const Disc* d, int n) override { timed(fills, [&] { to.fillDiscs(d, n); }); }
    void fillBoxes(const Box* b, int n) override { timed(fills, [&] { to.fillBoxes(b, n); }); }
    void drawText(std::u16string_view t, const Font& f, const RectF& r, const TextFormat& m, const Brush& b) override {
        timed(texts, [&] { to.drawText(t, f, r, m, b); });
    }
    RectF measureText(std::u16string_view t, const Font& f, const RectF& r, const TextFormat& m) override {
        RectF out;
        timed(texts, [&] { out = to.measureText(t, f, r, m); });
        return out;
    }
    std::unique_ptr<CanvasBitmap> makeBitmap(int w, int h) override { return to.makeBitmap(w, h); }
    void drawBitmap(const CanvasBitmap& b, const RectF& d, Interpolation m) override {
        timed(bitmaps, [&] { to.drawBitmap(b, d, m); });
    }
    void setQuality(Quality q) override { timed(state, [&] { to.setQuality(q); }); }
    void scaleTransform(float sx, float sy) override { timed(state, [&] { to.scaleTransform(sx, sy); }); }
    void setClip(const RectF& r) override { timed(state, [&] { to.setClip(r); }); }
    unsigned save() override {
        unsigned s = 0;
        timed(state, [&] { s = to.save(); });
        return s;
    }
    void restore(unsigned s) override { timed(state, [&] { to.restore(s); }); }

private:
    Canvas& to;
    template <typename F>
    void timed(Kind kind, F&& work) {
        LARGE_INTEGER t0, t1, f;
        QueryPerformanceCounter(&t0);
        work();
        QueryPerformanceCounter(&t1);
        QueryPerformanceFrequency(&f);
        ++calls[kind];
        seconds[kind] += static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart);
    }
};

// The live layer (argument -1) or one of its parts drawn through the timing canvas on a
// full-size layer: calls per frame and milliseconds per frame for each kind of operation.
void BM_LiveLayerBreakdown(benchmark::State& state) {
    const int part = static_cast<int>(state.range(0));
    PlayingConsole console;
    HDC screen = CreateCompatibleDC(nullptr);
    if (!composeFrame(console.session, screen, 1080, 680)) {
        state.SkipWithError("no drawing layers");
        return;
    }
    std::unique_ptr<Canvas> g = canvasOnDc(console.session.compositionLayer.dc);
    if (!g) {
        state.SkipWithError("no drawing layer");
        return;
    }
    g->setQuality(Quality::antiAlias);
    TimingCanvas timing(*g);
    for (auto _ : state) {
        console.host.animate();
        if (part < 0) {
            drawLiveLayer(timing, sessionView(console.session), console.session.knobCache);
        } else {
            drawLivePart(timing, part, sessionView(console.session), console.session.knobCache);
        }
    }
    const double frames = static_cast<double>(state.iterations());
    for (int k = 0; k < TimingCanvas::kinds; ++k) {
        state.counters[std::string(TimingCanvas::names[k]) + "_calls"] = static_cast<double>(timing.calls[k]) / frames;
        state.counters[std::string(TimingCanvas::names[k]) + "_ms"] = 1e3 * timing.seconds[k] / frames;
    }
    g.reset();
    DeleteDC(screen);
}

}  // namespace

BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveLayerBreakdown)
    ->Arg(-1)
    ->Arg(livePart::spatialField)
    ->Arg(livePart::outputMeters)
    ->Arg(livePart::correlation)
    ->Unit(benchmark::kMillisecond);
