/*
 * Widens the side signal of the bands set above 100 % width, then adds harmonics to those whose
 * design asks for them. widen() mixes in the width line and leaves excitingBits, exciteGain and
 * drive in the BandStep, which the exciter half reads afterwards. step() does both halves for one
 * frame, while run() widens a whole piece first and then excites it as a block.
 */
#include "widen_stage.h"

#include "band_constants.h"

namespace {

constexpr const SharedVoicing& v = bandVoicing;

}   // namespace

void WidenStage::setupLane(int b, const BandDesign& design) {
    exciteAmount[b] = design.exciteAmount;
    widthLine.setupLane(b, design.widthLine);
    exciter.setupLane(b, design.exciter);
}

// Only the signal history goes; the excite amounts from setupLane stay.
void WidenStage::clear() {
    widthLine.clear();
    exciter.clear();
}

inline __attribute__((always_inline)) void WidenStage::widen(int activeBits, BandStep& step) {
    const Mask4 active = maskOfBits(activeBits);
    const Float4 one = splat(1.0f);
    const Float4 widthValue = step.width;
    Float4 side = step.side;

    // 7. Above 100 % width.
    const Mask4 widening = active & (widthValue > v.wideningAbove);
    const int wideningBits = laneBits(widening);
    if (wideningBits != 0) {
        // A width of 1.5 gives e = 0.5, and 2.0 or more gives 1. Near 1.0 the mix tends to the
        // plain side signal, so widening fades in without a jump.
        const Float4 e = minOf(widthValue - 1.0f, one);
        const Float4 wider =
            widthLine.process(widening, wideningBits, side) * (v.widthLineMix * e) +
            (1.0f - v.widthLineMix * e) * side;
        // Lanes that don't widen may hold a negative e, so select keeps their side signal.
        side = wideningBits == allBandBits ? wider : select(widening, wider, side);
        // Written only in this branch: where no band widens, the step keeps the excitingBits it
        // came with, and the exciter acts on those.
        step.excitingBits = laneBits(widening & (exciteAmount > 0.0f));
        step.exciteGain = e * exciteAmount;
        step.drive = v.exciteDriveSlope * e + v.exciteDriveBase;
    }
    step.side = side;
}

void WidenStage::step(int activeBits, BandStep& s) {
    if (activeBits == 0) {
        return;
    }
    widen(activeBits, s);
    excite(s);
}

void WidenStage::run(const BandPlan& plan, BandStep* steps, int frames, bool wideLanes) {
    // Where no band widens, nothing changes and nothing excites.
    if (!plan.anyWidens) {
        return;
    }
    for (int n = 0; n < frames; ++n) {
        widen(plan.activeBits, steps[n]);
    }
    excitePiece(steps, frames, wideLanes);
}

// The arrays hold one piece, so frames must not exceed bandPieceFrames.
void WidenStage::excitePiece(BandStep* steps, int frames, bool wideLanes) {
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
        exciter.processBlock(excitingBits, side, drive, harmonics, frames, wideLanes);
        for (int n = 0; n < frames; ++n) {
            BandStep& step = steps[n];
            if (step.excitingBits != 0) {
                const Mask4 exciting = maskOfBits(step.excitingBits);
                step.side = select(exciting, step.side + step.exciteGain * harmonics[n], step.side);
            }
        }
    }
}

inline __attribute__((always_inline)) void WidenStage::excite(BandStep& step) {
    if (step.excitingBits != 0) {
        const Mask4 exciting = maskOfBits(step.excitingBits);
        const Float4 harmonics =
            exciter.process(exciting, step.excitingBits, step.side, step.drive);
        step.side = select(exciting, step.side + step.exciteGain * harmonics, step.side);
    }
}
