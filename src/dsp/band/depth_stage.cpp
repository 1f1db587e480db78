/*
 * Gives each of the three bands, one per lane, its width and depth: mid and side become left and
 * right, go into the history lines, and where a band runs deep, modulated reads of that history
 * come back filtered and mixed in. Each band goes through setupLane before clear, since clear
 * loads the oscillator's start phase that setupLane stored. For each piece, run picks by the plan
 * between whole-piece forms and deepenSample, which decides band by band at every sample. History,
 * oscillator and filter states carry over between calls, and masks hold them still for the lanes
 * that skip a step.
 */
#include "dsp/band/depth_stage.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "dsp/band/band_constants.h"
#include "dsp/band/depth_history.h"

namespace {

constexpr const SharedVoicing& v = bandVoicing;

// OnePole::process on the lanes in `active`.
template <bool everyLane = false>
Float4 onePole(DepthStage::OnePoleLanes& f, Mask4 active, Float4 x) {
    // The result is computed for every lane but stored only for the active ones, so the caller
    // must select again before using the returned value.
    const Float4 state = depthMix::filtered(f.state, x, f.coefficient);
    f.state = where<everyLane>(active, state, f.state);
    return state;
}

// XOR with the sign bit negates a lane exactly, and a zero mask passes it unchanged: 3.0 becomes
// -3.0 or stays 3.0.
Float4 flipped(Float4 x, Mask4 signs) {
    return std::bit_cast<Float4>(std::bit_cast<Mask4>(x) ^ signs);
}

}   // namespace

void DepthStage::setupLane(int b, const BandDesign& design) {
    airDamping[b] = design.airDamping;
    for (int i = 0; i < 8; ++i) {
        tapDelay[i][b] = design.tapDelay[i];
    }
    // Only the packed places that belong to band b are filled. For b = 2, j = 5 is one of them:
    // leftTaps[1][1] gets the delay of tap 2.
    for (int j = 0; j < 12; ++j) {
        if (depthTaps::tapBand[j] == b) {
            leftTaps[j / 4][j % 4] = design.tapDelay[depthTaps::leftTap[j]];
            rightTaps[j / 4][j % 4] = design.tapDelay[depthTaps::rightTap[j]];
        }
    }
    tapModDepth[b] = design.tapModDepth;
    // The reads across time need every read to stay well behind where the piece's later
    // samples write; the modulation swings about as far as its depth either way, and is
    // allowed twice that.
    float longest = 0.0f;
    // This covers all three lanes, not just b, so the flag is final only once the last band has
    // been set up.
    for (int i = 0; i < 8; ++i) {
        for (int lane = 0; lane < 3; ++lane) {
            longest = std::max(longest, tapDelay[i][lane] + 2.0f * tapModDepth[lane]);
        }
    }
    // Writing a piece ahead of its reads overwrites up to bandPieceFrames of the oldest slots, so
    // the longest delay must end short of the capacity by more than that; the bound keeps two
    // pieces free.
    readsFitAcrossTime = longest < static_cast<float>(bandHistoryCapacity - 2 * bandPieceFrames);
    depthK[b] = design.depthLfo.k;
    depthStartS[b] = design.depthLfo.s;
    depthStartC[b] = design.depthLfo.c;
    for (OnePoleLanes* f : {&earlyLeft, &earlyRight}) {
        f->coefficient[b] = design.earlyCoeff;
    }
    for (OnePoleLanes* f : {&crossToLeft, &crossToRight}) {
        f->coefficient[b] = design.crossCoeff;
    }
    for (OnePoleLanes* f : {&airLeft, &airRight}) {
        f->coefficient[b] = design.airCoeff;
    }
}

// The history lines and their index restart together, because the reads take their position from
// the index. Coefficients and tap delays stay as set up.
void DepthStage::clear() {
    historyLeft.clear();
    historyRight.clear();
    historyIndex = Int4{};
    depthS = depthStartS;
    depthC = depthStartC;
    for (OnePoleLanes* f :
         {&earlyLeft, &earlyRight, &crossToLeft, &crossToRight, &airLeft, &airRight}) {
        f->state = Float4{};
    }
}

// Leaves inStep at its default of false, so the history takes the sample through the push by
// lanes, whatever state the lines are in.
void DepthStage::step(int activeBits, const BandSample& s, Float4& outL, Float4& outR) {
    deepenSample(activeBits, s, outL, outR);
}

// Aligned to a cache line, so that the place of its loops in the code, and with it their speed
// (seen: 0.3 ns a sample of the first program either way), does not follow changes elsewhere.
[[gnu::aligned(64)]] void DepthStage::run(const BandPlan& plan, const BandSample* steps,
                                          Float4* outL, Float4* outR, int frames, bool useWide) {
    if (plan.everyDeep) {
        deepenPiece(steps, outL, outR, frames, useWide, plan.wider);
    } else if (plan.noneDeep && plan.activeBits == allBandBits && plan.historyInStep) {
        // No lane runs deep and nothing reads the history in the piece: back to left/right
        // for the whole piece, then the history takes the piece's samples. A settled piece
        // holds its width in the first sample only.
        const Mask4 active = maskOfBits(allBandBits);
        // Mid and side still change with every sample of a settled piece; only the width comes
        // from the first.
        for (int n = 0; n < frames; ++n) {
            Reflection r{};
            sides(steps[n], steps[plan.settled ? 0 : n].width, r);
            outL[n] = select(active, r.left, Float4{});
            outR[n] = select(active, r.right, Float4{});
        }
        // The pushes read back what the loop has just written to the outputs, so they must come
        // after it. With no reflections added, the outputs are exactly the left and right samples
        // the history needs.
        historyLeft.pushAllRun(frames, [&](int n) { return outL[n]; });
        historyRight.pushAllRun(frames, [&](int n) { return outR[n]; });
        // One jump equals a step per sample. The mask wraps like a modulo only for a power-of-two
        // capacity: with 1024 slots, 1000 + 64 gives 40.
        historyIndex =
            select(active, (historyIndex + frames) & (bandHistoryCapacity - 1), historyIndex);
    } else if (plan.noneDeep && plan.activeBits == allBandBits) {
        // back for each sample where no lane runs deep: the history takes the sample, which
        // passes as it is.
        const Mask4 active = maskOfBits(allBandBits);
        for (int n = 0; n < frames; ++n) {
            Reflection r{};
            toHistory(allBandBits, steps[n], plan.historyInStep, r);
            historyIndex =
                select(active, (historyIndex + 1) & (bandHistoryCapacity - 1), historyIndex);
            outL[n] = select(active, r.left, Float4{});
            outR[n] = select(active, r.right, Float4{});
        }
    } else {
        for (int n = 0; n < frames; ++n) {
            deepenSample(plan.activeBits, steps[n], outL[n], outR[n], plan.historyInStep);
        }
    }
}

inline __attribute__((always_inline)) void DepthStage::deepenSample(int activeBits,
                                                                    const BandSample& step,
                                                                    Float4& outL, Float4& outR,
                                                                    bool inStep) {
    // With every band muted nothing moves on: history, index, oscillator and filters stay as they
    // were.
    if (activeBits == 0) {
        outL = outR = Float4{};
        return;
    }
    // A band is deep only if it is not muted and its depth is strictly above the threshold.
    const Mask4 deep = maskOfBits(activeBits) & (step.depth > v.activeAbove);
    if (laneBits(deep) == allBandBits) {
        deepenSampleLanes<true>(activeBits, deep, step, outL, outR, inStep);
    } else {
        deepenSampleLanes<false>(activeBits, deep, step, outL, outR, inStep);
    }
}

template <bool everyLane>
inline __attribute__((always_inline)) void DepthStage::deepenSampleLanes(int activeBits, Mask4 deep,
                                                                         const BandSample& step,
                                                                         Float4& outL, Float4& outR,
                                                                         bool inStep) {
    Reflection r{};   // its reflections are set and read only where a lane runs deep
    reflect<everyLane>(activeBits, deep, step, inStep, r);
    mixReflections<everyLane>(activeBits, deep, step.depth, r, outL, outR);
}

// Gives the same result as going sample by sample, because the first half touches only the
// history, its index and the oscillator, and the second only the filters. The Reflection array
// limits frames to bandPieceFrames.
void DepthStage::deepenPiece(const BandSample* steps, Float4* outL, Float4* outR, int frames,
                             bool useWide, bool wider) {
    if (useWide) {
        deepenPieceWide(steps, outL, outR, frames, wider);
        return;
    }
    const Mask4 every = maskOfBits(allBandBits);
    Reflection r[bandPieceFrames];
    for (int n = 0; n < frames; ++n) {
        reflect<true>(allBandBits, every, steps[n], true, r[n]);
    }
    for (int n = 0; n < frames; ++n) {
        mixReflections<true>(allBandBits, every, steps[n].depth, r[n], outL[n], outR[n]);
    }
}

template <bool everyLane>
inline __attribute__((always_inline)) void DepthStage::reflect(int activeBits, Mask4 deep,
                                                               const BandSample& step, bool inStep,
                                                               Reflection& r) {
    toHistory(activeBits, step, inStep, r);
    // 10. Depth: the reflections.
    if (everyLane || anyLane(deep)) {
        PackedThree leftDelay{};
        PackedThree rightDelay{};
        depthDelays<everyLane>(deep, leftDelay, rightDelay);
        // Taken before the index moves on below, so the delays count from the current sample's
        // position.
        const PackedIndex w = packedLanes(historyIndex);
        // Taps 0, 2, 5, 7 on the left and 4, 6, 1, 3 on the right.
        Float4 tap[8];
        unpackThree(historyLeft.readCubic(w, leftDelay), tap[0], tap[2], tap[5], tap[7]);
        unpackThree(historyRight.readCubic(w, rightDelay), tap[4], tap[6], tap[1], tap[3]);
        r.earlyL = v.earlyFirstTap * tap[0] - v.earlySecondTap * tap[2];
        r.earlyR = v.earlyFirstTap * tap[4] + v.earlySecondTap * tap[6];
        // The reflections cross here: the left history feeds the right output, and the right
        // history the left one.
        r.crossR = -v.crossFirstTap * tap[5] - v.crossSecondTap * tap[7];
        r.crossL = v.crossFirstTap * tap[1] + v.crossSecondTap * tap[3];
    }
    // Every active lane advances, deep or not, because each of them has just put a sample into the
    // history.
    const Mask4 active = maskOfBits(activeBits);
    historyIndex =
        where<everyLane>(active, (historyIndex + 1) & (bandHistoryCapacity - 1), historyIndex);
}

inline __attribute__((always_inline)) void DepthStage::toHistory(int activeBits,
                                                                 const BandSample& step,
                                                                 bool inStep, Reflection& r) {
    sides(step, r);
    // The depth reads start behind this sample.
    if (inStep && activeBits == allBandBits) {
        historyLeft.pushAll(r.left);
        historyRight.pushAll(r.right);
    } else {
        historyLeft.push(activeBits, r.left);
        historyRight.push(activeBits, r.right);
    }
}

template <bool everyLane>
inline __attribute__((always_inline)) void DepthStage::depthDelays(Mask4 deep, PackedThree& left,
                                                                   PackedThree& right) {
    // The cosine step uses the sine already updated, which keeps the amplitude bounded over long
    // runs. With k = 0.1 from s = 0, c = 1, the step gives s = 0.1 and c = 0.99.
    const Float4 s = depthS + depthK * depthC;
    const Float4 c = depthC - depthK * s;
    depthS = where<everyLane>(deep, s, depthS);
    depthC = where<everyLane>(deep, c, depthC);
    const Float4 m = s * tapModDepth;
    const PackedThree mod = packedLanes(m);
    for (int j = 0; j < 3; ++j) {
        // With a modulation of 3 samples, a tap at 500 reads at 503, or at 497 where its sign is
        // flipped.
        left.v[j] = leftTaps[j] + flipped(mod.v[j], depthTaps::leftSigns[j]);
        right.v[j] = rightTaps[j] + flipped(mod.v[j], depthTaps::rightSigns[j]);
    }
}

// An active lane that is not deep passes its left and right unchanged, and a muted one gives zero.
// The filters move only for deep lanes.
template <bool everyLane>
inline __attribute__((always_inline)) void DepthStage::mixReflections(int activeBits, Mask4 deep,
                                                                      Float4 depth, Reflection& r,
                                                                      Float4& outL, Float4& outR) {
    const Mask4 active = maskOfBits(activeBits);
    Float4 left = r.left;
    Float4 right = r.right;
    const Float4 d = depth;
    if (everyLane || anyLane(deep)) {
        const Float4 crossL = onePole<everyLane>(crossToLeft, deep, r.crossL);
        const Float4 earlyL = onePole<everyLane>(earlyLeft, deep, r.earlyL);
        const Float4 crossR = onePole<everyLane>(crossToRight, deep, r.crossR);
        const Float4 earlyR = onePole<everyLane>(earlyRight, deep, r.earlyR);

        const Mask4 airy = deep & (airDamping > 0.0f);
        if (anyLane(airy)) {
            // The air filter is blended in by depth: depth 0.5 with damping 0.6 gives k = 0.3, so
            // 70 % of the dry sample and 30 % of its filtered form. This must precede the mix
            // below, which takes the damped sample as its dry part.
            const Float4 k = d * airDamping;
            left = select(airy, (1.0f - k) * left + k * onePole(airLeft, airy, left), left);
            right = select(airy, (1.0f - k) * right + k * onePole(airRight, airy, right), right);
        }
        left = where<everyLane>(deep, depthMix::mixed(left, d, earlyL, crossL), left);
        right = where<everyLane>(deep, depthMix::mixed(right, d, earlyR, crossR), right);
    }

    // 11. (Lane 3 of the outputs is not read.)
    outL = where<everyLane>(active, left, Float4{});
    outR = where<everyLane>(active, right, Float4{});
}
