/*
 * Takes three bands through one chain of stages as lanes of a vector, a sample at a time in
 * process or a block at a time in processBlock. Both glide the controls, let the recovery stage
 * fill the step's mid and side, spread and widen these, add harmonics to the side and pass the
 * step to the depth stage for the outputs. A Step carries the signal and controls between stages.
 * The block path keeps one Step per sample and first builds a plan of what holds for the whole
 * block, which decides where the faster routes may be taken. The glided values are read from the
 * BandProcessors at the start and written back to them.
 */
#include "band_lanes.h"

#include <bit>
#include <cstdint>

#include "band_constants.h"
#include "lane_lines_wide.h"
#include "modulated_allpass_wide.h"
#include "setup_math.h"

namespace {

constexpr const SharedVoicing& v = bandVoicing;

}   // namespace

void BandLanes::copyFrom(const Bands& bands) {
    for (int b = 0; b < 3; ++b) {
        const BandProcessor& band = bands[b];
        // Only lanes 0 to 2 are written. Lane 3 keeps the smoothing of 1 and the exciteAmount of 0
        // it was declared with.
        smoothing[b] = band.smoothing;
        exciteAmount[b] = band.exciteAmount;

        depth.copyLane(b, band);
        for (int i = 0; i < 4; ++i) {
            chainA[i].copyLane(b, band.chainA[i]);
            chainB[i].copyLane(b, band.chainB[i]);
        }
        voices.copyLane(b, band.voices);

        recovery.copyLane(b, band);
        widthLine.copyLane(b, band.widthLine);
        exciter.copyLane(b, band.exciter);
    }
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
        // Bit b is set where band b is not muted: with only band 1 muted the bits are 1 + 4 = 5. A
        // muted band's controls still glide, as glide does not look at these bits.
        t.activeBits |= bands[b].mute.load() == 0 ? 1 << b : 0;
    }
    return t;
}

// Lane 3 starts at the same neutral values as its targets, so it never moves.
inline __attribute__((always_inline)) BandLanes::Glide BandLanes::readGlide(const Bands& bands) {
    return {Float4{bands[0].widthNow, bands[1].widthNow, bands[2].widthNow, 1.0f},
            Float4{bands[0].depthNow, bands[1].depthNow, bands[2].depthNow, 0.0f},
            Float4{bands[0].spreadNow, bands[1].spreadNow, bands[2].spreadNow, 0.0f},
            Float4{bands[0].gravityNow, bands[1].gravityNow, bands[2].gravityNow, 0.0f}};
}

inline __attribute__((always_inline)) void BandLanes::glide(const Targets& t, Glide& g,
                                                            Step& step) const {
    // Each control covers a fixed fraction of the distance left: from 1 towards 2 with a smoothing
    // of 0.25 it reaches 1.25, then 1.4375. A smoothing of 1 lands on the target at once.
    g.width += (t.width - g.width) * smoothing;
    g.depth += (t.depth - g.depth) * smoothing;
    g.spread += (t.spread - g.spread) * smoothing;
    g.gravity += (t.gravity - g.gravity) * smoothing;
    step.width = g.width;
    step.depth = g.depth;
    step.spread = g.spread;
    step.gravity = g.gravity;
    // Further on, these bits are set only where a lane widens. Without the reset, a step in which
    // none does would hand the exciter an unset value.
    step.excitingBits = 0;
}

BandPlan BandLanes::startPlan(const Targets& t) const {
    BandPlan plan;
    plan.activeBits = t.activeBits;
    // Phase recovery is on or off for the whole piece, as the targets are.
    plan.everyRecovers = RecoveryStage::everyBandRecovers(t);
    plan.historyInStep = depth.historyInStep();
    // planSample can only turn everyDeep from true to false, so the conditions that hold for the
    // whole piece are settled here first.
    plan.everyDeep = t.activeBits == allBandBits && plan.historyInStep;
    return plan;
}

inline __attribute__((always_inline)) void BandLanes::planSample(BandPlan& plan, const Step& step,
                                                                 int n) {
    if (plan.activeBits != 0) {
        const int bits = laneBits(maskOfBits(plan.activeBits) & (step.spread > v.activeAbove));
        // -1 marks a piece whose spreading lanes change, and it lasts, because real lane bits are
        // never negative: bits of 3, 3, 7, 7 leave 3, 3, -1, -1. Sample 0 must be planned first,
        // as it sets the value the others are compared with.
        plan.spreadBits = n == 0 || bits == plan.spreadBits ? bits : -1;
    }
    // One sample at or below the threshold in a single band clears this for the whole piece. The
    // mask leaves out lane 3, whose depth stays 0.
    plan.everyDeep =
        plan.everyDeep && (laneBits(step.depth > v.activeAbove) & allBandBits) == allBandBits;
}

void BandLanes::process(Bands& bands, Float4 inL, Float4 inR, Float4& outL, Float4& outR) {
    const Targets t = readTargets(bands);
    Glide g = readGlide(bands);
    Step step;
    glide(t, g, step);
    // Recovery has to run before spread, because glide fills in only the controls, not the mid and
    // side that spread reads.
    recovery.step(t, inL, inR, step);
    for (int b = 0; b < 3; ++b) {
        bands[b].widthNow = g.width[b];
        bands[b].depthNow = g.depth[b];
        bands[b].spreadNow = g.spread[b];
        bands[b].gravityNow = g.gravity[b];
    }
    spread(t.activeBits, step);
    // Runs between spread, which leaves the gain and drive in the step, and the depth stage, which
    // is to receive the side with its harmonics.
    excite(step);
    depth.step(t.activeBits, step, outL, outR);
}

void BandLanes::processBlock(Bands& bands, const Float4* inL, const Float4* inR, Float4* outL,
                             Float4* outR, int frames) {
    const Targets t = readTargets(bands);
    const Glide start = readGlide(bands);
    Glide g = start;
    // frames must not exceed maxBlockFrames, the size of this array.
    Step steps[maxBlockFrames];
    BandPlan plan = startPlan(t);
    // The whole glide runs before the first stage, since the plan is complete only once the last
    // sample has been seen.
    for (int n = 0; n < frames; ++n) {
        glide(t, g, steps[n]);
        planSample(plan, steps[n], n);
    }
    recovery.run(plan, t, inL, inR, steps, frames);
    spreadPiece(plan, steps, frames);
    excitePiece(steps, frames);
    depth.run(plan, steps, outL, outR, frames, wideLanes);
    // A value that no longer holds what the block started from was snapped meanwhile; the
    // snap stands.
    auto keep = [](SharedFloat& now, float from, float to) {
        // Bits are compared, not values: 0.0 and -0.0 would otherwise pass as equal, and a NaN
        // would never match itself. If a width started at 0.5, glided to 0.6 and was meanwhile set
        // to 1.0, it stays at 1.0.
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

void BandLanes::spreadPiece(const BandPlan& plan, Step* steps, int frames) {
    // Above 0 means the same, non-empty set of lanes at each sample. Both 0 and -1 go to spread,
    // which works out the lanes afresh every time.
    if (plan.spreadBits > 0) {
        diffuseBlock(plan.activeBits, plan.spreadBits, steps, frames);
        const Mask4 spreading = maskOfBits(plan.spreadBits);
        // Spreading lanes are a subset of the active ones, so when all three spread, allBandBits
        // is right for both arguments.
        if (plan.spreadBits == allBandBits) {
            for (int n = 0; n < frames; ++n) {
                spreadLanes<true, true>(allBandBits, spreading, allBandBits, steps[n]);
            }
        } else {
            for (int n = 0; n < frames; ++n) {
                spreadLanes<false, true>(plan.activeBits, spreading, plan.spreadBits, steps[n]);
            }
        }
    } else {
        for (int n = 0; n < frames; ++n) {
            spread(plan.activeBits, steps[n]);
        }
    }
}

void BandLanes::excitePiece(Step* steps, int frames) {
    // Left unset where nothing excites: the exciter reads only where excitingBits is set.
    int excitingBits[maxBlockFrames];
    Float4 side[maxBlockFrames];
    Float4 drive[maxBlockFrames];
    Float4 harmonics[maxBlockFrames];
    int anyExciting = 0;
    for (int n = 0; n < frames; ++n) {
        excitingBits[n] = steps[n].excitingBits;
        anyExciting |= excitingBits[n];
        if (excitingBits[n] != 0) {
            side[n] = steps[n].side;
            drive[n] = steps[n].drive;
        }
    }
    // If no sample excites, the exciter is not called and its state stays where it was.
    if (anyExciting != 0) {
        exciter.processBlock(excitingBits, side, drive, harmonics, frames, wideLanes);
        for (int n = 0; n < frames; ++n) {
            Step& step = steps[n];
            if (step.excitingBits != 0) {
                const Mask4 exciting = maskOfBits(step.excitingBits);
                step.side = select(exciting, step.side + step.exciteGain * harmonics[n], step.side);
            }
        }
    }
}

inline __attribute__((always_inline)) void BandLanes::spread(int activeBits, Step& step) {
    // With all bands muted, the mid and side from recovery pass on unchanged and no line or
    // oscillator here moves.
    if (activeBits == 0) {
        return;
    }
    const Mask4 spreading = maskOfBits(activeBits) & (step.spread > v.activeAbove);
    const int spreadBits = laneBits(spreading);
    if (spreadBits == allBandBits) {
        spreadLanes<true>(activeBits, spreading, spreadBits, step);
    } else {
        spreadLanes<false>(activeBits, spreading, spreadBits, step);
    }
}

void BandLanes::diffuseBlock(int activeBits, int spreadBits, Step* steps, int frames) {
    Float4 mid[maxBlockFrames];
    Float4 a[maxBlockFrames];
    Float4 b[maxBlockFrames];
    // Both chains start from the same mid. It is also kept in an array of its own, because the
    // voices need it undiffused after a and b have been overwritten.
    for (int n = 0; n < frames; ++n) {
        mid[n] = steps[n].mid;
        a[n] = mid[n];
        b[n] = mid[n];
    }
    // Two sections of each chain at a time: the places of all four, then each section's
    // reads and writes in chain order.
    using Place = ModulatedAllpassLanes::Lines::Place;
    Place places[4][ModulatedAllpassLanes::maxRunFrames];
    for (int i = 0; i < 4; i += 2) {
        // The order fixes how places is indexed below: section i + j of chain A uses places[2 * j]
        // and that of chain B places[2 * j + 1]. With i = 2 and j = 1, chainA[3] reads places[2]
        // and chainB[3] reads places[3].
        ModulatedAllpassLanes* const sections[4] = {&chainA[i], &chainB[i], &chainA[i + 1],
                                                    &chainB[i + 1]};
        // placeRuns is given no audio, which is why the places of section i + 1 can be found
        // before section i has produced its input.
        ModulatedAllpassLanes::placeRuns(sections, places, frames, spreadBits);
        for (int j = 0; j < 2; ++j) {
            ModulatedAllpassLanes& sectionA = chainA[i + j];
            ModulatedAllpassLanes& sectionB = chainB[i + j];
            if (wideLanes) {
                readRunsWide(sectionA, sectionB, places[2 * j], places[2 * j + 1], a, b, frames,
                             spreadBits);
            } else {
                sectionA.readRun(places[2 * j], a, frames, spreadBits);
                sectionB.readRun(places[2 * j + 1], b, frames, spreadBits);
            }
        }
    }
    // Must come before the voices, which reuse a and b for their output.
    for (int n = 0; n < frames; ++n) {
        steps[n].diffuse = (a[n] - b[n]) * 0.5f;
    }
    // The voices' line takes the mid signal too, from every running lane; a and b take the
    // voices.
    if (activeBits == allBandBits) {
        voices.processRun(mid, a, b, frames, spreadBits, wideLanes);
    } else {
        const Mask4 active = maskOfBits(activeBits);
        const Mask4 spreading = maskOfBits(spreadBits);
        for (int n = 0; n < frames; ++n) {
            voices.process(active, activeBits, spreading, spreadBits, mid[n], a[n], b[n]);
        }
    }
    for (int n = 0; n < frames; ++n) {
        steps[n].up = a[n];
        steps[n].down = b[n];
    }
}

// Does steps 6 and 7 for one sample, up to but not including the harmonics. spreading must match
// spreadBits and lie within activeBits, and everyLane may be true only when all three bands
// spread. With diffused set, the chains and voices have already moved on for this sample in
// diffuseBlock and must not run again.
template <bool everyLane, bool diffused>
inline __attribute__((always_inline)) void BandLanes::spreadLanes(int activeBits, Mask4 spreading,
                                                                  int spreadBits, Step& step) {
    const Mask4 active = maskOfBits(activeBits);
    const Float4 one = splat(1.0f);
    const Float4 widthValue = step.width;
    const Float4 spreadValue = step.spread;
    Float4 mid = step.mid;
    Float4 side = step.side;

    // 6. Mono spread; the voices' line is written by every running lane.
    Float4 up{};
    Float4 down{};
    if (spreadBits != 0) {
        Float4 diffuse{};
        if constexpr (diffused) {
            diffuse = step.diffuse;
            up = step.up;
            down = step.down;
        } else {
            Float4 a = mid;
            Float4 b = mid;
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) {
                a = chainA[i].process(spreading, spreadBits, a);
                b = chainB[i].process(spreading, spreadBits, b);
            }
            diffuse = (a - b) * 0.5f;
            voices.process(active, activeBits, spreading, spreadBits, mid, up, down);
        }
        const Float4 s = spreadValue;
        // With up at 0.6 and down at 0.2, half their difference, 0.2, goes to the side and half
        // their sum, 0.4, to the mid, each scaled by the spread and its own factor. The dry mid is
        // turned down as the spread grows.
        side = where<everyLane>(spreading,
                                side + ((up - down) * 0.5f * (v.spreadSideVoices * s) +
                                        v.spreadSideDiffuse * s * diffuse),
                                side);
        mid = where<everyLane>(
            spreading,
            (down + up) * 0.5f * (v.spreadMidVoices * s) + (1.0f - v.spreadMidDryLoss * s) * mid,
            mid);
    } else {
        // Even when no lane spreads, the voices take in the mid, so that their line already holds
        // recent signal once the spread rises. The chains are not run in this case, and up and
        // down go unused.
        voices.process(active, activeBits, spreading, 0, mid, up, down);
    }

    // 7. Above 100 % width.
    const Mask4 widening = active & (widthValue > v.wideningAbove);
    const int wideningBits = laneBits(widening);
    if (wideningBits != 0) {
        const Float4 e = minOf(widthValue - 1.0f, one);
        const Float4 wider =
            widthLine.process(widening, wideningBits, side) * (v.widthLineMix * e) +
            (1.0f - v.widthLineMix * e) * side;
        side = wideningBits == allBandBits ? wider : select(widening, wider, side);
        // The harmonics are only prepared here. Adding them is left to the caller, which lets the
        // block path run the exciter over all samples at once.
        step.excitingBits = laneBits(widening & (exciteAmount > 0.0f));
        step.exciteGain = e * exciteAmount;
        step.drive = v.exciteDriveSlope * e + v.exciteDriveBase;
    }
    step.mid = mid;
    step.side = side;
}

// step.side is both what the exciter works on and what its harmonics are added to, so it must
// already hold the widened mix.
inline __attribute__((always_inline)) void BandLanes::excite(Step& step) {
    if (step.excitingBits != 0) {
        const Mask4 exciting = maskOfBits(step.excitingBits);
        const Float4 harmonics =
            exciter.process(exciting, step.excitingBits, step.side, step.drive);
        step.side = select(exciting, step.side + step.exciteGain * harmonics, step.side);
    }
}
