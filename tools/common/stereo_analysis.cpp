/*
 * Measures how alike two stereo channels are and how wide they sound, over the whole signal and in
 * three frequency bands, and lays two such reports out as a text table. Each sample pair is added
 * to the overall sums as it stands and, after the crossover split, to one set of sums per band.
 * Ratios are formed only once the whole signal has been summed, so its length does not affect the
 * scale of the figures.
 */
#include "common/stereo_analysis.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "dsp/engine/crossover_bank.h"

namespace {

struct Sums {
    double lr = 0.0, ll = 0.0, rr = 0.0, mid = 0.0, side = 0.0;

    void add(float left, float right) {
        const double l = left, r = right;
        lr += l * r;
        ll += l * l;
        rr += r * r;
        // With the factor 0.5, mid and side energy add up to ll + rr. A left-only sample of 1
        // gives 0.5 to each, so it measures 0 dB.
        mid += 0.5 * (l + r) * (l + r);
        side += 0.5 * (l - r) * (l - r);
    }
    StereoMeasure measure() const {
        StereoMeasure m;
        const double norm = std::sqrt(ll * rr);
        // The threshold prevents a division by zero. It also applies when just one channel is
        // silent, so a left-only signal reports 1 here.
        m.correlation = norm > 1e-20 ? lr / norm : 1.0;
        // The small terms keep the logarithm finite: silence gives 0 dB, and identical channels
        // with a mid energy of 1 give -200 dB.
        m.sideToMidDb = 10.0 * std::log10((side + 1e-20) / (mid + 1e-20));
        return m;
    }
};

}  // namespace

StereoReport analyseStereo(const StereoBuffer& audio, float lowCrossoverHz, float highCrossoverHz) {
    auto bank = std::make_unique<CrossoverBank>();
    CrossoverControls crossovers;
    bank->setSampleRate(crossovers, audio.sampleRate);
    crossovers.setFrequencies(lowCrossoverHz, highCrossoverHz);
    Sums overall, bands[3];
    for (int i = 0; i < audio.frames(); ++i) {
        const float l = audio.left[static_cast<size_t>(i)], r = audio.right[static_cast<size_t>(i)];
        overall.add(l, r);
        // The crossover filters carry state from one sample to the next, so frames must pass
        // through in order and each analysis starts with a new bank.
        const BandSplit s = bank->splitSample(crossovers, l, r);
        bands[0].add(s.lowL, s.lowR);
        bands[1].add(s.midL, s.midR);
        bands[2].add(s.highL, s.highR);
    }
    StereoReport report;
    report.overall = overall.measure();
    for (int b = 0; b < 3; ++b) {
        report.bands[b] = bands[b].measure();
    }
    return report;
}

std::string formatComparison(const StereoReport& before, const StereoReport& after) {
    std::string text = "              correlation          side/mid (dB)\n"
                       "              before   after       before   after\n";
    const char* names[] = {"overall", "low band", "mid band", "high band"};
    // Both pointer arrays follow the order of names, so band b stands in row b + 1.
    const StereoMeasure* b[] = {&before.overall, &before.bands[0], &before.bands[1], &before.bands[2]};
    const StereoMeasure* a[] = {&after.overall, &after.bands[0], &after.bands[1], &after.bands[2]};
    for (int i = 0; i < 4; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "  %-10s  %+7.3f  %+7.3f    %+7.1f  %+7.1f\n", names[i], b[i]->correlation,
                      a[i]->correlation, b[i]->sideToMidDb, a[i]->sideToMidDb);
        text += line;
    }
    return text;
}
