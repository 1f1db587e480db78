// The editor's drawing on the window system's canvas (GDI+ under Wine, cairo on Linux): one
// animated frame (the static layer put back under the live parts that changed, those parts
// drawn again, with the meters, 240 particles and the readouts moving) at 1080 x 680 and at
// the compact 864 x 544, composed as an open editor composes it; the static layer alone,
// which is drawn once per size; and where a live frame's time goes. Milliseconds per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "editor/back_buffer.h"
#include "editor/console_painter.h"
#include "playing_console.h"

namespace {

void perFrame(benchmark::State& state) {
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void composeFrames(benchmark::State& state, int width, int height) {
    PlayingConsole console;
    if (!console.composeAt(width, height)) {
        state.SkipWithError("no drawing layers");
        return;
    }
    for (auto _ : state) {
        console.step();
        console.composeAt(width, height);
    }
    perFrame(state);
}

void BM_FullFrame(benchmark::State& state) { composeFrames(state, 1080, 680); }
void BM_CompactFrame(benchmark::State& state) { composeFrames(state, 864, 544); }

void BM_StaticLayer(benchmark::State& state) {
    PlayingConsole console;   // its editor host keeps the drawing library started
    BackBuffer layer;
    makeBackBuffer(layer, nullptr, 1080, 680);
    std::unique_ptr<Canvas> g = canvasOnLayer(layer);
    if (!g) {
        freeBackBuffer(layer);
        state.SkipWithError("no drawing layer");
        return;
    }
    g->setQuality(Quality::antiAlias);
    for (auto _ : state) {
        drawStaticLayer(*g);
    }
    perFrame(state);
    g.reset();
    freeBackBuffer(layer);
}

// Forwards every call and tallies, per kind of operation, how many calls one live frame makes
// and how long they take: where the frame time goes. "blend" are the calls the canvases blend
// into the pixels themselves, "kept" a kept drawing as a whole, put back or drawn afresh.
class TimingCanvas final : public Canvas {
public:
    enum Kind { fills, strokes, texts, bitmaps, pixels, state, kept, kinds };
    static constexpr const char* names[kinds] = {"fill",  "stroke", "text", "bitmap",
                                                 "blend", "state",  "kept"};
    explicit TimingCanvas(Canvas& target) : to(target) {}
    std::array<long, kinds> calls{};
    std::array<double, kinds> seconds{};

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
    void drawKept(const RectF& area, const KeptDrawing& drawing) override {
        timed(kept, [&] { to.drawKept(area, drawing); });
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
void BM_LiveLayerBreakdown(benchmark::State& state) {
    const int part = static_cast<int>(state.range(0));
    PlayingConsole console;
    if (!console.composeAt(1080, 680)) {
        state.SkipWithError("no drawing layers");
        return;
    }
    std::unique_ptr<Canvas> g = canvasOnLayer(console.session.compositionLayer);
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
        state.counters[std::string(TimingCanvas::names[k]) + "_calls"] =
            static_cast<double>(timing.calls[k]) / frames;
        state.counters[std::string(TimingCanvas::names[k]) + "_ms"] =
            1e3 * timing.seconds[k] / frames;
    }
}

}   // namespace

BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveLayerBreakdown)
    ->Arg(-1)
    ->Arg(livePart::spatialField)
    ->Arg(livePart::outputMeters)
    ->Arg(livePart::correlation)
    ->Unit(benchmark::kMillisecond);
