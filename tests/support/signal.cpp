/*
 * Makes test tones, measures signals by level, peak and correlation, and drives stereo pairs
 * through a per-sample process. The measuring functions that take a start index skip the samples
 * before it, so a test can leave a settling stretch out. Level and correlation sum in double,
 * which keeps rounding small over long float signals. Both engine makers share one template, so
 * the two engine types are prepared and then given their settings in the same order.
 */
#include "support/signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/reference/reference_engine.h"
#include "dsp/engine/spatial_engine.h"

namespace testsig {

std::vector<float> sine(double hz, double rate, int frames, double amplitude, double phase) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        x[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate + phase));
    }
    return x;
}

float rms(const std::vector<float>& x, int from) {
    double sum = 0.0;
    for (size_t i = static_cast<size_t>(from); i < x.size(); ++i) {
        const double v = x[i];
        sum += v * v;
    }
    // `from` may equal the size: n is then 0 and the result is 0 without a division. It must not
    // exceed the size, because the unsigned subtraction would wrap.
    const size_t n = x.size() - static_cast<size_t>(from);
    return n == 0 ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

float peak(const std::vector<float>& x, int from) {
    float p = 0.0f;
    for (size_t i = static_cast<size_t>(from); i < x.size(); ++i) {
        p = std::max(p, std::fabs(x[i]));
    }
    return p;
}

// The floor keeps silence finite: a gain of 0 reads as -600 dB, not minus infinity.
double toDb(double gain) { return 20.0 * std::log10(std::max(gain, 1e-30)); }

bool allFinite(const std::vector<float>& x) {
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

Stereo run(const StereoProcess& process, const std::vector<float>& left, const std::vector<float>& right) {
    // The output takes its length from `left`, so `right` must be at least as long.
    Stereo out{std::vector<float>(left.size()), std::vector<float>(left.size())};
    for (size_t i = 0; i < left.size(); ++i) {
        process(left[i], right[i], out.left[i], out.right[i]);
    }
    return out;
}

double correlation(const std::vector<float>& a, const std::vector<float>& b, int from) {
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = static_cast<size_t>(from); i < a.size(); ++i) {
        const double x = a[i];
        const double y = b[i];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    // The small term turns 0/0 into 0 when either signal is silent.
    return ab / (std::sqrt(aa * bb) + 1e-30);
}

namespace {

template <typename Engine>
std::unique_ptr<Engine> makePrepared(float rate, const EngineSettings& settings) {
    auto engine = std::make_unique<Engine>();
    engine->prepare(rate);
    engine->applySettings(settings);
    return engine;
}

}   // namespace

std::unique_ptr<SpatialEngine> makeEngine(float rate, const EngineSettings& settings) {
    return makePrepared<SpatialEngine>(rate, settings);
}

std::unique_ptr<ReferenceEngine> makeReferenceEngine(float rate, const EngineSettings& settings) {
    return makePrepared<ReferenceEngine>(rate, settings);
}

}  // namespace testsig
