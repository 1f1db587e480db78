#include "dsp/band/recovery_stage.h"

#include <bit>

#include "dsp/band/band_constants.h"
#include "dsp/wide/biquad_pair_wide.h"
#include "dsp/wide/fused_quotient_wide.h"

namespace {

constexpr const SharedVoicing& v = bandVoicing;

using wide::Float8;
using wide::Mask8;

VZ_WIDE_INLINE inline Float8 splat8(float x) { return (Float8)_mm256_set1_ps(x); }
// limited of float4.h on eight lanes.
VZ_WIDE_INLINE inline Float8 limited8(Float8 x, Float8 low, Float8 high) {
    return (Float8)_mm256_max_ps((__m256)low, _mm256_min_ps((__m256)high, (__m256)x));
}
// RecoveryStage::recoveryTarget of two samples side by side, operation for operation, the
// divide by the span as a fused quotient (its dividend lies in [-0.95, 1.05] and is never -0:
// correlationBelow minus a correlation in [-1, 1], or NaN), so that the divider takes only the
// correlation's divide and the square root.
VZ_WIDE_INLINE inline Float8 recoveryTargets(Float8 p, Float8 lr, Float8 ll, Float8 rr) {
    const Float8 one = splat8(1.0f);
    const Float8 root = (Float8)_mm256_sqrt_ps((__m256)(ll * rr));
    const Float8 limitedCorr = limited8(lr / (root + v.correlationGuard), splat8(-1.0f), one);
    const Mask8 measured = ll + rr > v.statisticsFloor;
    const Float8 corr =
        (Float8)_mm256_blendv_ps((__m256)one, (__m256)limitedCorr, (__m256)measured);
    const Float8 need =
        limited8(wide::quotientFused(v.correlationBelow - corr, v.correlationSpan), Float8{}, one);
    return p * need;
}

}   // namespace

void RecoveryStage::setupLane(int b, const BandDesign& design) {
    statCoeff[b] = design.statCoeff;
    attackCoeff[b] = design.attackCoeff;
    releaseCoeff[b] = design.releaseCoeff;
    rotateLow.designLane(b, design.rotateLow);
    rotateHigh.designLane(b, design.rotateHigh);
}

void RecoveryStage::clear() {
    statLR = statLL = statRR = Float4{};
    envelope = Float4{};
    rotateLow.clear();
    rotateHigh.clear();
}

void RecoveryStage::run(const BandPlan& plan, const BandTargets& t, const Float4* inL,
                        const Float4* inR, BandSample* steps, int frames, bool useWide) {
    if (plan.everyRecovers) {
        if (plan.settled) {
            runRecovering<true>(t, inL, inR, steps, frames, useWide);
        } else {
            runRecovering<false>(t, inL, inR, steps, frames, useWide);
        }
    } else if (everyBandRests(t)) {
        if (plan.settled) {
            runResting<true>(t, inL, inR, steps, frames);
        } else {
            runResting<false>(t, inL, inR, steps, frames);
        }
    } else {
        for (int n = 0; n < frames; ++n) {
            stepLanes<false>(t, inL[n], inR[n], steps[n]);
        }
    }
}

void RecoveryStage::step(const BandTargets& t, Float4 inL, Float4 inR, BandSample& s) {
    // Phase recovery is on or off for the whole piece, as the targets are.
    if (everyBandRecovers(t)) {
        stepLanes<true>(t, inL, inR, s);
    } else {
        stepLanes<false>(t, inL, inR, s);
    }
}

template <bool everyLane>
inline __attribute__((always_inline)) void RecoveryStage::stepLanes(const BandTargets& t,
                                                                    Float4 inL, Float4 inR,
                                                                    BandSample& step) {
    Float4 left{};
    Float4 right{};
    Float4 rotated{};
    if (!mixSides<everyLane>(t, inL, inR, step, left, right, rotated)) {
        return;
    }
    // 5. Phase recovery.
    const Mask4 active = maskOfBits(t.activeBits);
    const Float4 p = t.phaseRecovery;
    const Mask4 recovering = active & (p > v.recoveryOnAbove);
    if constexpr (!everyLane) {
        envelope = select(active & ~recovering, envelope * v.envelopeDecay, envelope);
    }
    if (everyLane || anyLane(recovering)) {
        const Statistics stats = updateStatistics<everyLane>(recovering, left, right);
        recover<everyLane>(recovering, recoveryTarget(p, stats), rotated, step);
    }
}

template <bool everyLane>
inline __attribute__((always_inline)) bool RecoveryStage::mixSides(const BandTargets& t, Float4 inL,
                                                                   Float4 inR, BandSample& step,
                                                                   Float4& left, Float4& right,
                                                                   Float4& rotated) {
    // The steps and their numbers follow BandProcessor::process; step 1 (glide) has run.
    // 2. Muted lanes are silent and frozen.
    const int activeBits = t.activeBits;
    if (activeBits == 0) {
        return false;
    }
    if constexpr (everyLane) {
        mixSidesWith(gravityGains(step.gravity), inL, inR, step, left, right, rotated);
        return true;
    }
    const Mask4 active = maskOfBits(activeBits);
    const Gains gains = gravityGains(step.gravity);
    // 3. Gravity.
    left = gains.left * inL;
    right = gains.right * inR;

    // 4. Mid/side and the rotated side.
    step.side = (left - right) * invSqrt2;
    step.mid = (left + right) * invSqrt2;
    rotated = rotateHigh.processWhere(active, rotateLow.processWhere(active, step.side));
    return true;
}

inline __attribute__((always_inline)) RecoveryStage::Gains RecoveryStage::gravityGains(
    Float4 gravityValue) {
    const Float4 one = splat(1.0f);
    const Mask4 leansLeft = gravityValue < 0.0f;
    const Mask4 leansRight = gravityValue > 0.0f;
    return {select(leansLeft, 1.0f - v.nearSideRise * gravityValue,
                   select(leansRight, 1.0f - v.farSideDrop * gravityValue, one)),
            select(leansLeft, 1.0f + v.farSideDrop * gravityValue,
                   select(leansRight, 1.0f + v.nearSideRise * gravityValue, one))};
}

inline __attribute__((always_inline)) void RecoveryStage::mixSidesWith(const Gains& gains,
                                                                       Float4 inL, Float4 inR,
                                                                       BandSample& step,
                                                                       Float4& left, Float4& right,
                                                                       Float4& rotated) {
    // 3. Gravity.
    left = gains.left * inL;
    right = gains.right * inR;

    // 4. Mid/side and the rotated side.
    step.side = (left - right) * invSqrt2;
    step.mid = (left + right) * invSqrt2;
    rotated = rotateHigh.process(rotateLow.process(step.side));
}

inline __attribute__((always_inline)) RecoveryStage::Statistics RecoveryStage::Statistics::next(
    Float4 coeff, Float4 left, Float4 right) const {
    return {lr + (left * right - lr) * coeff, ll + (left * left - ll) * coeff,
            rr + (right * right - rr) * coeff};
}

template <bool everyLane>
inline __attribute__((always_inline)) RecoveryStage::Statistics RecoveryStage::updateStatistics(
    Mask4 recovering, Float4 left, Float4 right) {
    const Statistics next = Statistics{statLR, statLL, statRR}.next(statCoeff, left, right);
    statLR = where<everyLane>(recovering, next.lr, statLR);
    statLL = where<everyLane>(recovering, next.ll, statLL);
    statRR = where<everyLane>(recovering, next.rr, statRR);
    return next;
}

inline __attribute__((always_inline)) Float4 RecoveryStage::recoveryTarget(
    Float4 p, const Statistics& stats) {
    const Float4 one = splat(1.0f);
    const Float4 corr = select(
        stats.ll + stats.rr > v.statisticsFloor,
        limited(stats.lr / (sqrt(stats.ll * stats.rr) + v.correlationGuard), splat(-1.0f), one),
        one);
    const Float4 need = limited((v.correlationBelow - corr) / v.correlationSpan, Float4{}, one);
    return p * need;
}

inline __attribute__((always_inline)) Float4 RecoveryStage::movedEnvelope(Float4 from,
                                                                          Float4 target) const {
    return from + (target - from) * select(target > from, attackCoeff, releaseCoeff);
}

inline __attribute__((always_inline)) void RecoveryStage::apply(Mask4 recovering, Float4 e,
                                                                Float4 rotated, BandSample& step) {
    const Mask4 applied = recovering & (e > v.activeAbove);
    if (anyLane(applied)) {
        const Float4 reach = v.recoveryReach * e;
        step.mid = select(applied, step.mid + v.recoveryMidGain * reach * rotated, step.mid);
        step.side =
            select(applied, step.side * sqrt(maxOf(1.0f - reach * reach, Float4{})), step.side);
    }
}

template <bool everyLane>
inline __attribute__((always_inline)) void RecoveryStage::recover(Mask4 recovering, Float4 target,
                                                                  Float4 rotated,
                                                                  BandSample& step) {
    envelope = where<everyLane>(recovering, movedEnvelope(envelope, target), envelope);
    apply(recovering, envelope, rotated, step);
}

template <bool settled>
void RecoveryStage::runRecovering(const BandTargets& t, const Float4* inL, const Float4* inR,
                                  BandSample* steps, int frames, bool useWide) {
    const Mask4 recovering = maskOfBits(allBandBits) & (t.phaseRecovery > v.recoveryOnAbove);
    if (useWide) {
        runRecoveringWide<settled>(recovering, t.phaseRecovery, inL, inR, steps, frames);
        return;
    }
    Float4 rotated[bandPieceFrames];
    Float4 target[bandPieceFrames];
    {
        Statistics stats[bandPieceFrames];
        const Gains settledGains = settled ? gravityGains(steps[0].gravity) : Gains{};
        for (int n = 0; n < frames; ++n) {
            Float4 left{};
            Float4 right{};
            mixSidesWith(settled ? settledGains : gravityGains(steps[n].gravity), inL[n], inR[n],
                         steps[n], left, right, rotated[n]);
            stats[n] = updateStatistics<true>(recovering, left, right);
        }
        for (int n = 0; n < frames; ++n) {
            target[n] = recoveryTarget(t.phaseRecovery, stats[n]);
        }
    }
    for (int n = 0; n < frames; ++n) {
        recover<true>(recovering, target[n], rotated[n], steps[n]);
    }
}

template <bool settled>
void RecoveryStage::runResting(const BandTargets&, const Float4* inL, const Float4* inR,
                               BandSample* steps, int frames) {
    // stepLanes<false> with every band active and none recovering: the sides mix in every
    // lane (lane 3 idles along) and the envelopes only decay.
    const Gains settledGains = settled ? gravityGains(steps[0].gravity) : Gains{};
    // The turns run as copies the compiler keeps in registers for the piece (the samples'
    // stores could otherwise reach their states), and hand their states back at its end.
    BiquadLanes low = rotateLow;
    BiquadLanes high = rotateHigh;
    for (int n = 0; n < frames; ++n) {
        const Gains gains = settled ? settledGains : gravityGains(steps[n].gravity);
        // 3. Gravity; 4. mid/side and the rotated side, whose value is not used here.
        const Float4 left = gains.left * inL[n];
        const Float4 right = gains.right * inR[n];
        const Float4 side = (left - right) * invSqrt2;
        steps[n].side = side;
        steps[n].mid = (left + right) * invSqrt2;
        high.process(low.process(side));
    }
    rotateLow.takeStates(low);
    rotateHigh.takeStates(high);
    // Silent envelopes stay silent (0 times the decay is 0); lane 3 keeps its own.
    if ((laneBits(std::bit_cast<Mask4>(envelope) != 0) & allBandBits) == 0) {
        return;
    }
    const Mask4 active = maskOfBits(allBandBits);
    Float4 decaying = envelope;
    for (int n = 0; n < frames; ++n) {
        decaying = select(active, decaying * v.envelopeDecay, decaying);
    }
    envelope = decaying;
}

template <bool settled>
VZ_WIDE void RecoveryStage::runRecoveringWide(Mask4 recovering, Float4 p, const Float4* inL,
                                              const Float4* inR, BandSample* steps, int frames) {
    if (frames <= 0) {
        return;
    }
    wide::BiquadPair turns = wide::BiquadPair::of(rotateLow, rotateHigh);
    const Gains settledGains = settled ? gravityGains(steps[0].gravity) : Gains{};
    // Every band recovers: the statistics and the envelope move on in every lane, held here
    // for the piece.
    Statistics stats{statLR, statLL, statRR};
    Float4 e = envelope;
    Float4 rotated[bandPieceFrames];
    Float4 target[bandPieceFrames];
    const Float8 pp = (Float8)wide::joined(p, p);
    Statistics previous{};
    // Steps 3 and 4 of sample n and its statistics, and the targets of each two samples:
    // its side, for the low turn.
    const auto mix = [&](int n) VZ_WIDE_INLINE {
        const Gains gains = settled ? settledGains : gravityGains(steps[n].gravity);
        const Float4 left = gains.left * inL[n];
        const Float4 right = gains.right * inR[n];
        steps[n].side = (left - right) * invSqrt2;
        steps[n].mid = (left + right) * invSqrt2;
        stats = stats.next(statCoeff, left, right);
        if (n % 2 == 1) {
            const auto pair = [](Float4 a, Float4 b)
                                  VZ_WIDE_INLINE { return (Float8)wide::joined(a, b); };
            const Float8 targets =
                recoveryTargets(pp, pair(previous.lr, stats.lr), pair(previous.ll, stats.ll),
                                pair(previous.rr, stats.rr));
            target[n - 1] = wide::lowHalf((__m256)targets);
            target[n] = wide::highHalf((__m256)targets);
        } else if (n == frames - 1) {
            target[n] = recoveryTarget(p, stats);
        }
        previous = stats;
        return steps[n].side;
    };
    // The envelope and the recovery of sample n, once its turn and target are there.
    const auto recoverAt = [&](int n) VZ_WIDE_INLINE {
        e = movedEnvelope(e, target[n]);
        apply(recovering, e, rotated[n], steps[n]);
    };
    // The recovery runs this many samples behind the turns, so that the target's divides
    // and square root are done when the envelope's chain asks for them (a target's chain
    // outlasts several samples of the turns: 3 behind was about 1 ns per sample slower).
    constexpr int behind = 10;
    // The low turn alone at the first sample, the high turn alone after the last.
    const Mask8 lowTurn{-1, -1, -1, -1, 0, 0, 0, 0};
    const Float4 side = mix(0);
    Float8 turned = turns.process<false>((Float8)wide::joined(side, side), lowTurn);
    for (int n = 1; n < frames; ++n) {
        const Float4 lowTurned = wide::lowHalf((__m256)turned);
        turned = turns.process((Float8)wide::joined(mix(n), lowTurned));
        rotated[n - 1] = wide::highHalf((__m256)turned);
        if (n - behind >= 0) {
            recoverAt(n - behind);
        }
    }
    const Float4 lowTurned = wide::lowHalf((__m256)turned);
    turned = turns.process<false>((Float8)wide::joined(lowTurned, lowTurned), ~lowTurn);
    rotated[frames - 1] = wide::highHalf((__m256)turned);
    for (int n = frames - behind > 0 ? frames - behind : 0; n < frames; ++n) {
        recoverAt(n);
    }
    turns.giveStates(rotateLow, rotateHigh);
    statLR = stats.lr;
    statLL = stats.ll;
    statRR = stats.rr;
    envelope = e;
}
