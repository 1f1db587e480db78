/*
 * Measures a buffer before and after processing and formats the result as text. renderSummary gets
 * the levels from measureLevels and the stereo figures from analyseStereo, using the same
 * crossovers for both buffers so the two columns compare, then appends warnings that depend on the
 * output alone.
 */
#include "render/render_summary.h"

#include <cmath>
#include <cstdio>

namespace {

// The floor meets the curve, since 1e-6 is exactly -120 dB, and it keeps log10 away from zero.
double toDb(double x) { return x > 1e-6 ? 20.0 * std::log10(x) : -120.0; }

}   // namespace

SignalLevels measureLevels(const StereoBuffer& audio) {
    double peak = 0.0, sum = 0.0;
    // Both channels are indexed by the left one's length, so right must be at least as long.
    for (std::size_t i = 0; i < audio.left.size(); ++i) {
        const double l = audio.left[i], r = audio.right[i];
        // fmax passes over a NaN, so one bad sample does not spoil the peak, though it does carry
        // into the sum.
        peak = std::fmax(peak, std::fmax(std::fabs(l), std::fabs(r)));
        sum += l * l + r * r;
    }
    const double frames = static_cast<double>(audio.left.size());
    SignalLevels levels;
    levels.peak = peak;
    levels.peakDb = toDb(peak);
    // Each frame adds two squares, hence the 2: full scale in one channel and silence in the other
    // reads -3.01 dB.
    levels.rmsDb = frames > 0 ? toDb(std::sqrt(sum / (2.0 * frames))) : -120.0;
    return levels;
}

std::int64_t countNonFinite(const StereoBuffer& audio) {
    std::int64_t count = 0;
    for (std::size_t i = 0; i < audio.left.size(); ++i) {
        count += std::isfinite(audio.left[i]) ? 0 : 1;
        count += std::isfinite(audio.right[i]) ? 0 : 1;
    }
    return count;
}

std::string renderSummary(const StereoBuffer& before, const StereoBuffer& after,
                          float lowCrossoverHz, float highCrossoverHz) {
    const SignalLevels in = measureLevels(before), out = measureLevels(after);
    const StereoReport a = analyseStereo(before, lowCrossoverHz, highCrossoverHz);
    const StereoReport b = analyseStereo(after, lowCrossoverHz, highCrossoverHz);
    char line[200];
    std::snprintf(line, sizeof line,
                  "              peak (dBFS)          RMS (dBFS)\n"
                  "  input       %+7.2f              %+7.2f\n"
                  "  output      %+7.2f              %+7.2f\n"
                  "bands split at %.0f / %.0f Hz\n",
                  in.peakDb, in.rmsDb, out.peakDb, out.rmsDb, static_cast<double>(lowCrossoverHz),
                  static_cast<double>(highCrossoverHz));
    std::string text = line;
    text += formatComparison(a, b);
    if (b.overall.correlation < 0.0) {
        std::snprintf(line, sizeof line,
                      "warning: output correlation %+.3f is below 0: the mix loses level in mono\n",
                      b.overall.correlation);
        text += line;
    }
    // Compares the linear peak, so a peak of exactly full scale gives no warning.
    if (out.peak > 1.0) {
        std::snprintf(line, sizeof line, "warning: the output clips (peak %+.2f dBFS)\n",
                      out.peakDb);
        text += line;
    }
    return text;
}
