#include "dsp/band/band_lanes.h"

#include <bit>
#include <cstdint>

#include "dsp/band/band_constants.h"
#include "dsp/lanes/settled_glide.h"

namespace {

constexpr const SharedVoicing& v = bandVoicing;

}   // namespace

void BandLanes::setup(float rate) {
    for (int b = 0; b < 3; ++b) {
        const BandDesign design = designBand(rate, bandCentreHz[b], b);
        smoothing[b] = design.smoothing;
        recovery.setupLane(b, design);
        spread.setupLane(b, design);
        widen.setupLane(b, design);
        depth.setupLane(b, design);
    }
    clear();
}

void BandLanes::clear() {
    recovery.clear();
    spread.clear();
    widen.clear();
    depth.clear();
}

inline __attribute__((always_inline)) BandLanes::Targets BandLanes::readTargets(
    const Bands& bands) {
    Targets t;
    // Lane 3 glides between neutral values.
    t.width = Float4{bands[0].width, bands[1].width, bands[2].width, 1.0f};
    t.depth = Float4{bands[0].depth, bands[1].depth, bands[2].depth, 0.0f};
    t.spread = Float4{bands[0].spread, bands[1].spread, bands[2].spread, 0.0f};
    t.gravity = Float4{bands[0].gravity, bands[1].gravity, bands[2].gravity, 0.0f};
    t.phaseRecovery =
        Float4{bands[0].phaseRecovery, bands[1].phaseRecovery, bands[2].phaseRecovery, 0.0f};
    t.activeBits = 0;
    for (int b = 0; b < 3; ++b) {
        t.activeBits |= bands[b].mute.load() == 0 ? 1 << b : 0;
    }
    return t;
}

inline __attribute__((always_inline)) BandLanes::Glide BandLanes::readGlide(const Bands& bands) {
    return {Float4{bands[0].widthNow, bands[1].widthNow, bands[2].widthNow, 1.0f},
            Float4{bands[0].depthNow, bands[1].depthNow, bands[2].depthNow, 0.0f},
            Float4{bands[0].spreadNow, bands[1].spreadNow, bands[2].spreadNow, 0.0f},
            Float4{bands[0].gravityNow, bands[1].gravityNow, bands[2].gravityNow, 0.0f}};
}

inline __attribute__((always_inline)) void BandLanes::glide(const Targets& t, Glide& g,
                                                            Sample& step) const {
    g.width = glideStep(g.width, t.width, smoothing);
    g.depth = glideStep(g.depth, t.depth, smoothing);
    g.spread = glideStep(g.spread, t.spread, smoothing);
    g.gravity = glideStep(g.gravity, t.gravity, smoothing);
    step.width = g.width;
    step.depth = g.depth;
    step.spread = g.spread;
    step.gravity = g.gravity;
    step.excitingBits = 0;
}

BandPlan BandLanes::startPlan(const Targets& t) const {
    BandPlan plan;
    plan.activeBits = t.activeBits;
    plan.wider = useWide && useWider;
    // Phase recovery is on or off for the whole piece, as the targets are.
    plan.everyRecovers = RecoveryStage::everyBandRecovers(t);
    plan.historyInStep = depth.historyInStep();
    plan.everyDeep = t.activeBits == allBandBits && plan.historyInStep;
    return plan;
}

inline __attribute__((always_inline)) void BandLanes::planSample(BandPlan& plan, const Sample& step,
                                                                 int n) {
    if (plan.activeBits != 0) {
        const int bits = laneBits(maskOfBits(plan.activeBits) & (step.spread > v.activeAbove));
        plan.spreadBits = n == 0 || bits == plan.spreadBits ? bits : -1;
    }
    plan.anyWidens =
        plan.anyWidens || anyLane(maskOfBits(plan.activeBits) & (step.width > v.wideningAbove));
    plan.everyDeep =
        plan.everyDeep && (laneBits(step.depth > v.activeAbove) & allBandBits) == allBandBits;
    plan.noneDeep =
        plan.noneDeep && laneBits(maskOfBits(plan.activeBits) & (step.depth > v.activeAbove)) == 0;
}

void BandLanes::processSample(Bands& bands, Float4 inL, Float4 inR, Float4& outL, Float4& outR) {
    const Targets t = readTargets(bands);
    Glide g = readGlide(bands);
    Sample step;
    glide(t, g, step);
    recovery.step(t, inL, inR, step);
    for (int b = 0; b < 3; ++b) {
        bands[b].widthNow = g.width[b];
        bands[b].depthNow = g.depth[b];
        bands[b].spreadNow = g.spread[b];
        bands[b].gravityNow = g.gravity[b];
    }
    spread.step(t.activeBits, step);
    widen.step(t.activeBits, step);
    depth.step(t.activeBits, step, outL, outR);
}

void BandLanes::processPiece(Bands& bands, const Float4* inL, const Float4* inR, Float4* outL,
                             Float4* outR, int frames) {
    const Targets t = readTargets(bands);
    const Glide start = readGlide(bands);
    Glide g = start;
    Sample steps[maxPieceFrames];
    BandPlan plan = startPlan(t);
    if (frames > 0 && settled(g.width, t.width, smoothing) && settled(g.depth, t.depth, smoothing) &&
        settled(g.spread, t.spread, smoothing) && settled(g.gravity, t.gravity, smoothing)) {
        // Every sample has the same step, which plans as the first one does.
        glide(t, g, steps[0]);
        planSample(plan, steps[0], 0);
        plan.settled = true;
        // Where no band spreads, widens, runs deep or recovers and every band runs with its
        // lines in step, each stage reads the smoothed values of the first sample only.
        const bool firstServes = plan.activeBits == allBandBits && plan.spreadBits == 0 &&
                                 !plan.anyWidens && plan.noneDeep && plan.historyInStep &&
                                 RecoveryStage::everyBandRests(t);
        for (int n = 1; n < frames && !firstServes; ++n) {
            steps[n].width = steps[0].width;
            steps[n].depth = steps[0].depth;
            steps[n].spread = steps[0].spread;
            steps[n].gravity = steps[0].gravity;
            steps[n].excitingBits = steps[0].excitingBits;
        }
    } else {
        for (int n = 0; n < frames; ++n) {
            glide(t, g, steps[n]);
            planSample(plan, steps[n], n);
        }
    }
    recovery.run(plan, t, inL, inR, steps, frames, useWide);
    spread.run(plan, steps, frames, useWide);
    widen.run(plan, steps, frames, useWide);
    depth.run(plan, steps, outL, outR, frames, useWide);
    // A value that no longer holds what the piece started from was snapped meanwhile; the
    // snap stands.
    auto keep = [](SharedFloat& now, float from, float to) {
        if (std::bit_cast<std::uint32_t>(now.load()) == std::bit_cast<std::uint32_t>(from)) {
            now = to;
        }
    };
    for (int b = 0; b < 3; ++b) {
        keep(bands[b].widthNow, start.width[b], g.width[b]);
        keep(bands[b].depthNow, start.depth[b], g.depth[b]);
        keep(bands[b].spreadNow, start.spread[b], g.spread[b]);
        keep(bands[b].gravityNow, start.gravity[b], g.gravity[b]);
    }
}
