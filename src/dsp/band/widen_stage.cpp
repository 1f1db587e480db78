/*
 * Blends the side signal of each lane whose width exceeds a threshold with the width line's
 * output, then adds exciter harmonics scaled by how far the width lies above 1. step does this one
 * sample at a time, through widen and then excite. run takes a piece: it first tries widenInRuns,
 * which needs the same lanes widening at each sample, and otherwise calls widen per sample and
 * excitePiece afterwards. Both paths move the same oscillator and write index in widthLine, so the
 * read points kept in ahead hold only until something else moves or resets them.
 */
#include "dsp/band/widen_stage.h"

#include "dsp/band/band_constants.h"
#include "dsp/wide/lane_lines_wide.h"
#include "dsp/wide/modulated_allpass_wide.h"

namespace {

constexpr const SharedVoicing& v = bandVoicing;

}   // namespace

void WidenStage::setupLane(int b, const BandDesign& design) {
    exciteAmount[b] = design.exciteAmount;
    widthLine.setupLane(b, design.widthLine);
    // The stored read points were worked out from the width line's earlier settings, so a change
    // in even one lane makes them stale for all.
    ahead.frames = 0;
    exciter.setupLane(b, design.exciter);
}

void WidenStage::clear() {
    // The stored places belong to the oscillator and write index as they stood before the clear.
    ahead.frames = 0;
    widthLine.clear();
    exciter.clear();
}

// excitingBits, exciteGain and drive are written only when some lane widens. Otherwise the step
// stays as it came, so excitingBits must already be 0 on entry, or the exciter would run on
// leftover values.
inline __attribute__((always_inline)) void WidenStage::widen(int activeBits, BandSample& step) {
    // 7. Above 100 % width.
    const Mask4 widening = active(activeBits, step);
    const int wideningBits = laneBits(widening);
    if (wideningBits != 0) {
        ahead.frames = 0;   // the oscillator moves on without it
        mix(widening, wideningBits, widthLine.process(widening, wideningBits, step.side), step);
    }
}

inline __attribute__((always_inline)) Mask4 WidenStage::active(int activeBits,
                                                               const BandSample& step) {
    return maskOfBits(activeBits) & (step.width > v.wideningAbove);
}

inline __attribute__((always_inline)) WidenStage::Mixed WidenStage::mixed(Mask4 widening,
                                                                          int wideningBits,
                                                                          Float4 line, Float4 side,
                                                                          Float4 width) const {
    // e is the excess over 1, held at 1: a width of 1.5 gives 0.5, while 2 and 3 both give 1. It
    // scales the line's share, the exciter's gain and the slope of its drive, so none of them
    // changes further beyond a width of 2.
    const Float4 e = minOf(width - 1.0f, splat(1.0f));
    const Float4 wider = line * (v.widthLineMix * e) + (1.0f - v.widthLineMix * e) * side;
    // Skipping the select when all three band lanes widen affects only the idle lane 3. In any
    // other case it is needed, so that a lane that does not widen keeps its own side.
    return {wideningBits == allBandBits ? wider : select(widening, wider, side), e * exciteAmount,
            v.exciteDriveSlope * e + v.exciteDriveBase};
}

inline __attribute__((always_inline)) void WidenStage::mix(Mask4 widening, int wideningBits,
                                                           Float4 line, BandSample& step) {
    const Mixed m = mixed(widening, wideningBits, line, step.side, step.width);
    step.side = m.side;
    // A lane whose exciteAmount is 0 is left out, as its harmonics would be multiplied by 0
    // anyway. With amounts 0, 0.12 and 0.32 and lanes 0 and 1 widening (bits 3), the result is 2.
    step.excitingBits = laneBits(widening & (exciteAmount > 0.0f));
    step.exciteGain = m.gain;
    step.drive = m.drive;
}

bool WidenStage::widenInRuns(int activeBits, BandSample* steps, int frames, bool useWide,
                             bool useWider) {
    static_assert(bandPieceFrames <= ModulatedAllpassLanes::maxRunFrames);
    if (frames <= 0) {
        return false;
    }
    // The first sample's lanes stand for the whole piece. If none widens there, a later sample may
    // still cross the threshold, so this gives up and leaves the piece to run's loop.
    const Mask4 widening = active(activeBits, steps[0]);
    const int wideningBits = laneBits(widening);
    if (wideningBits == 0) {
        return false;
    }
    Float4 line[bandPieceFrames];
    // The check finishes before any state of the width line is touched. A return of false partway
    // has filled only a local array, so run can start again from sample 0.
    for (int n = 0; n < frames; ++n) {
        if (laneBits(active(activeBits, steps[n])) != wideningBits) {
            return false;
        }
        line[n] = steps[n].side;
    }
    ModulatedAllpassLanes::Lines::ReadPoint places[1][ModulatedAllpassLanes::maxRunFrames];
    const ModulatedAllpassLanes::Lines::ReadPoint* placed = places[0];
    // Both must match, because the stored places and oscillator state were found for exactly that
    // many samples of those lanes. After a look-ahead of 32 samples, a piece of 16 would leave the
    // oscillator 16 samples too far on.
    if (ahead.frames == frames && ahead.runBits == wideningBits) {
        // Found during the piece before: the oscillator where findReadPoints would leave it.
        placed = ahead.places;
        widthLine.s = ahead.s;
        widthLine.c = ahead.c;
        widthLine.writeIndex = ahead.writeIndex;
    } else {
        ModulatedAllpassLanes* const sections[1] = {&widthLine};
        ModulatedAllpassLanes::findReadPoints(sections, places, frames, wideningBits);
    }
    // Only the count is cleared, so that a piece that does not excite leaves no look-ahead behind.
    // placed may still point into ahead.places, which stays intact until exciteLookingAhead
    // refills it, after the line has been read.
    ahead.frames = 0;
    if (useWide) {
        readRunPairedWide(widthLine, placed, line, frames, wideningBits);
    } else {
        widthLine.readRun(placed, line, frames, wideningBits);
    }
    // The widened side in place of the line's output, and what the exciter takes.
    Float4 gain[bandPieceFrames];
    Float4 drive[bandPieceFrames];
    // The plain loop carries on from the count the wide one returns. steps[n].side is still the
    // unwidened side in both, since their results go to line.
    for (int n = useWide ? mixPairsWide(widening, wideningBits, line, steps, gain, drive, frames)
                         : 0;
         n < frames; ++n) {
        const Mixed m = mixed(widening, wideningBits, line[n], steps[n].side, steps[n].width);
        line[n] = m.side;
        gain[n] = m.gain;
        drive[n] = m.drive;
    }
    const int excitingBits = laneBits(widening & (exciteAmount > 0.0f));
    // Without the exciter no look-ahead is made either, so the next piece finds its own read
    // points.
    if (excitingBits == 0) {
        for (int n = 0; n < frames; ++n) {
            steps[n].side = line[n];
        }
        return true;
    }
    Float4 harmonics[bandPieceFrames];
    if (wideningBits == allBandBits) {
        exciteLookingAhead<true>(excitingBits, line, drive, harmonics, frames, useWide, useWider);
    } else {
        exciteLookingAhead<false>(excitingBits, line, drive, harmonics, frames, useWide, useWider,
                                  wideningBits);
    }
    const Mask4 exciting = maskOfBits(excitingBits);
    for (int n = 0; n < frames; ++n) {
        steps[n].side = select(exciting, line[n] + gain[n] * harmonics[n], line[n]);
    }
    return true;
}

template <bool everyLane>
void WidenStage::exciteLookingAhead(int excitingBits, const Float4* x, const Float4* drive,
                                    Float4* harmonics, int frames, bool useWide, bool useWider,
                                    int runBits) {
    // findReadPoints' steps for one section, lane by lane, for the next piece from where this
    // one leaves the oscillator; the next piece takes them if the same lanes widen over as
    // many samples. The high-pass filter's chain leaves room for the oscillator's.
    const Mask4 running = maskOfBits(runBits);
    const Float4 k = widthLine.k;
    const Float4 depth = widthLine.modDepth;
    const Float4 base = widthLine.baseDelay;
    // Copies are advanced, not the width line's own state. widthLine thus stays at the end of this
    // piece and can go on from there if the next piece cannot use the places.
    Float4 sine = widthLine.s;
    Float4 cosine = widthLine.c;
    Int4 index = widthLine.writeIndex;
    // The lambda carries sine, cosine and index from call to call, so places[n] is right only if
    // it is called once per sample in rising order of n.
    exciter.processRun(excitingBits, x, drive, harmonics, frames, useWide, useWider, [&](int n) {
        ahead.places[n] = ModulatedAllpassLanes::readPointStep<everyLane>(k, depth, base, running,
                                                                          sine, cosine, index);
    });
    ahead.s = sine;
    ahead.c = cosine;
    ahead.writeIndex = index;
    ahead.frames = frames;
    ahead.runBits = runBits;
}

VZ_WIDE int WidenStage::mixPairsWide(Mask4 widening, int wideningBits, Float4* line,
                                     const BandSample* steps, Float4* gain, Float4* drive,
                                     int frames) const {
    const __m256 keep = _mm256_castsi256_ps(wide::joined(widening, widening));
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 lineMix = _mm256_set1_ps(v.widthLineMix);
    const __m256 amount = wide::joined(exciteAmount, exciteAmount);
    const __m256 slope = _mm256_set1_ps(v.exciteDriveSlope);
    const __m256 base = _mm256_set1_ps(v.exciteDriveBase);
    int n = 0;
    // Stops when fewer than two samples remain: 5 frames give pairs at 0 and 2 and a return of 4,
    // and 1 frame returns 0.
    for (; n + 1 < frames; n += 2) {
        const BandSample& a = steps[n];
        const BandSample& b = steps[n + 1];
        // mixed in each half: minOf's operands as it orders them.
        float* lines = reinterpret_cast<float*>(&line[n]);
        const __m256 side = wide::joined(a.side, b.side);
        const __m256 e = _mm256_min_ps(one, wide::joined(a.width, b.width) - one);
        const __m256 mixE = lineMix * e;
        const __m256 wider = _mm256_loadu_ps(lines) * mixE + (one - mixE) * side;
        _mm256_storeu_ps(lines,
                         wideningBits == allBandBits ? wider : _mm256_blendv_ps(side, wider, keep));
        _mm256_storeu_ps(reinterpret_cast<float*>(&gain[n]), e * amount);
        _mm256_storeu_ps(reinterpret_cast<float*>(&drive[n]), slope * e + base);
    }
    return n;
}

void WidenStage::step(int activeBits, BandSample& s) {
    if (activeBits == 0) {
        return;
    }
    // widen has to come first, as it sets the side, gain and drive that excite reads.
    widen(activeBits, s);
    excite(s);
}

void WidenStage::run(const BandPlan& plan, BandSample* steps, int frames, bool useWide) {
    // Where no band widens, nothing changes and nothing excites.
    if (!plan.anyWidens) {
        return;
    }
    // With the same bands widening throughout, the width line runs in two passes and the
    // exciter over the whole run.
    if (widenInRuns(plan.activeBits, steps, frames, useWide, plan.wider)) {
        return;
    }
    for (int n = 0; n < frames; ++n) {
        widen(plan.activeBits, steps[n]);
    }
    excitePiece(steps, frames, useWide, plan.wider);
}

void WidenStage::excitePiece(BandSample* steps, int frames, bool useWide, bool useWider) {
    // Left unset where nothing excites: the exciter reads only where excitingBits is set.
    int excitingBits[bandPieceFrames];
    Float4 side[bandPieceFrames];
    Float4 drive[bandPieceFrames];
    Float4 harmonics[bandPieceFrames];
    int anyExciting = 0;
    for (int n = 0; n < frames; ++n) {
        excitingBits[n] = steps[n].excitingBits;
        anyExciting |= excitingBits[n];
        if (excitingBits[n] != 0) {
            side[n] = steps[n].side;
            drive[n] = steps[n].drive;
        }
    }
    if (anyExciting != 0) {
        exciter.processPiece(excitingBits, side, drive, harmonics, frames, useWide, useWider);
        for (int n = 0; n < frames; ++n) {
            BandSample& step = steps[n];
            // harmonics starts out unset, so it is read only at samples where some lane excites;
            // the select then leaves the other lanes' side alone.
            if (step.excitingBits != 0) {
                const Mask4 exciting = maskOfBits(step.excitingBits);
                step.side = select(exciting, step.side + step.exciteGain * harmonics[n], step.side);
            }
        }
    }
}

inline __attribute__((always_inline)) void WidenStage::excite(BandSample& step) {
    if (step.excitingBits != 0) {
        const Mask4 exciting = maskOfBits(step.excitingBits);
        const Float4 harmonics =
            exciter.process(exciting, step.excitingBits, step.side, step.drive);
        step.side = select(exciting, step.side + step.exciteGain * harmonics, step.side);
    }
}
