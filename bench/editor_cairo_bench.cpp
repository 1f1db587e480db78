// The editor's drawing on the cairo canvas: one animated frame (the static layer put back
// under the live parts that changed, those parts drawn again, with the meters, 240 particles
// and the readouts moving) at 1080 x 680 and at the compact 864 x 544, the static layer
// alone, which is drawn once per size, and where a live frame's time goes. Milliseconds per
// frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench_audio.h"
#include "cairo_console.h"
#include "canvas/canvas_cairo.h"
#include "editor/console_painter.h"

namespace {

// An instance with the demo's preset and a second of noise behind it, so the meters,
// particles and levels hold what a playing editor shows.
struct PlayingConsole {
    explicit PlayingConsole(int width, int height) : console(width, height) {
        console.plugin->loadProgram(1);
        std::vector<float> outL(bench::blockFrames), outR(bench::blockFrames);
        for (unsigned b = 0; b < 100; ++b) {
            std::vector<float> inL = bench::noiseBlock(2 * b + 1),
                               inR = bench::noiseBlock(2 * b + 2);
            float* in[2] = {inL.data(), inR.data()};
            float* out[2] = {outL.data(), outR.data()};
            console.plugin->processBlock(in, out, bench::blockFrames);
            console.animate();
        }
        console.editor.meterLevelLeft = 0.5f;
        console.editor.meterLevelRight = 0.45f;
        console.editor.correlationDisplay = 0.4f;
    }
    CairoConsole console;
};

void perFrame(benchmark::State& state) {
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void composeFrames(benchmark::State& state, int width, int height) {
    PlayingConsole playing(width, height);
    CairoConsole& c = playing.console;
    c.compose();
    bool odd = false;
    for (auto _ : state) {
        // What the timer does before each animated frame; the meters and the correlation
        // readout move every frame as they do while audio plays.
        c.animate();
        odd = !odd;
        c.editor.meterLevelLeft = odd ? 0.5f : 0.55f;
        c.editor.meterLevelRight = odd ? 0.45f : 0.4f;
        c.editor.correlationDisplay = odd ? 0.4f : 0.3f;
        c.compose();
    }
    perFrame(state);
}

void BM_CairoFullFrame(benchmark::State& state) { composeFrames(state, 1080, 680); }
void BM_CairoCompactFrame(benchmark::State& state) { composeFrames(state, 864, 544); }

void BM_CairoStaticLayer(benchmark::State& state) {
    CairoConsole c(1080, 680);
    for (auto _ : state) {
        c.drawStatic();
    }
    perFrame(state);
}

// Forwards every call and tallies, per kind of operation, how many calls one live frame makes
// and how long they take: where the frame time goes.
class TimingCanvas final : public Canvas {
public:
    enum Kind { fills, strokes, texts, bitmaps, pixels, state, kinds };
    static constexpr const char* names[kinds] = {"fill",   "stroke", "text",
                                                 "bitmap", "blend",  "state"};
    explicit TimingCanvas(Canvas& target) : to(target) {}
    long calls[kinds] = {};
    double seconds[kinds] = {};

    void fillPath(const Path& p, const Brush& b) override {
        timed(fills, [&] { to.fillPath(p, b); });
    }
    void strokePath(const Path& p, const Pen& q) override {
        timed(strokes, [&] { to.strokePath(p, q); });
    }
    void fillRect(const RectF& r, const Brush& b) override {
        timed(pixels, [&] { to.fillRect(r, b); });
    }
    void strokeRect(const RectF& r, const Pen& q) override {
        timed(strokes, [&] { to.strokeRect(r, q); });
    }
    void fillEllipse(const RectF& r, const Brush& b) override {
        timed(fills, [&] { to.fillEllipse(r, b); });
    }
    void strokeEllipse(const RectF& r, const Pen& q) override {
        timed(strokes, [&] { to.strokeEllipse(r, q); });
    }
    void strokeLine(PointF a, PointF b, const Pen& q) override {
        timed(strokes, [&] { to.strokeLine(a, b, q); });
    }
    void strokeArc(const RectF& r, float a, float s, const Pen& q) override {
        timed(strokes, [&] { to.strokeArc(r, a, s, q); });
    }
    void fillDiscs(const Disc* d, int n) override {
        timed(pixels, [&] { to.fillDiscs(d, n); });
    }
    void fillBoxes(const Box* b, int n) override {
        timed(pixels, [&] { to.fillBoxes(b, n); });
    }
    void drawText(std::u16string_view t, const Font& f, const RectF& r, const TextFormat& m,
                  const Brush& b) override {
        timed(texts, [&] { to.drawText(t, f, r, m, b); });
    }
    RectF measureText(std::u16string_view t, const Font& f, const RectF& r,
                      const TextFormat& m) override {
        RectF out;
        timed(texts, [&] { out = to.measureText(t, f, r, m); });
        return out;
    }
    std::unique_ptr<CanvasBitmap> makeBitmap(int w, int h) override { return to.makeBitmap(w, h); }
    void drawBitmap(const CanvasBitmap& b, const RectF& d, Interpolation m) override {
        timed(bitmaps, [&] { to.drawBitmap(b, d, m); });
    }
    void setQuality(Quality q) override {
        timed(state, [&] { to.setQuality(q); });
    }
    void scaleTransform(float sx, float sy) override {
        timed(state, [&] { to.scaleTransform(sx, sy); });
    }
    void setClip(const RectF& r) override {
        timed(state, [&] { to.setClip(r); });
    }
    unsigned save() override {
        unsigned s = 0;
        timed(state, [&] { s = to.save(); });
        return s;
    }
    void restore(unsigned s) override {
        timed(state, [&] { to.restore(s); });
    }

private:
    Canvas& to;
    template <typename F>
    void timed(Kind kind, F&& work) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        ++calls[kind];
        seconds[kind] +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

// The live layer (argument -1) or one of its parts drawn through the timing canvas on a
// full-size layer: calls per frame and milliseconds per frame for each kind of operation.
void BM_CairoLiveLayerBreakdown(benchmark::State& state) {
    const int part = static_cast<int>(state.range(0));
    PlayingConsole playing(1080, 680);
    CairoConsole& c = playing.console;
    c.compose();
    std::unique_ptr<Canvas> g = canvasOnSurface(c.frame);
    g->setQuality(Quality::antiAlias);
    TimingCanvas timing(*g);
    for (auto _ : state) {
        c.animate();
        if (part < 0) {
            drawLiveLayer(timing, c.view(), c.knobCache);
        } else {
            drawLivePart(timing, part, c.view(), c.knobCache);
        }
    }
    const double frames = static_cast<double>(state.iterations());
    for (int k = 0; k < TimingCanvas::kinds; ++k) {
        state.counters[std::string(TimingCanvas::names[k]) + "_calls"] =
            static_cast<double>(timing.calls[k]) / frames;
        state.counters[std::string(TimingCanvas::names[k]) + "_ms"] =
            1e3 * timing.seconds[k] / frames;
    }
}

}   // namespace

BENCHMARK(BM_CairoFullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoCompactFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStaticLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoLiveLayerBreakdown)
    ->Arg(-1)
    ->Arg(livePart::spatialField)
    ->Arg(livePart::outputMeters)
    ->Arg(livePart::correlation)
    ->Unit(benchmark::kMillisecond);
