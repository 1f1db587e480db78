#include "dsp/engine/sub_bass_mono.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/wide/biquad_pair_wide.h"
#include "dsp/lanes/settled_glide.h"
#include "dsp/blocks/setup_math.h"

void SubBassFollowers::setRate(SubBassControls& c, float rate) {
    const float guarded = guardSampleRate(rate);
    sampleRate = guarded;
    energyCoeff = smoothingCoefficient(guarded, 0.03f);
    gainCoeff = smoothingCoefficient(guarded, 0.025f);
    blendCoeff = smoothingCoefficient(guarded, 0.008f);
    glide.setup(guarded);
    c.setFrequency(c.monoHz);
}

void SubBassFollowers::clear() {
    glide.restart();
    energyMid = energySide = 0.0f;
    gain = 1.0f;
}

void designSubBass(SubBassDesign& d, float hz, float rate) {
    // Above the mono frequency the side's own high-pass is squared at this guard, and the
    // mid gets the matching all-pass turn.
    const float guardHz = std::min(0.42f * rate, 1.15f * hz);
    d.split.design(hz, rate);
    designHighPass(d.guardHighPass, guardHz, butterworthQ, rate);
    designAllPass(d.guardAllPass, guardHz, butterworthQ, rate);
}

void SubBassMono::setup(SubBassControls& c, float rate) {
    clear();
    SubBassFollowers::setup(c, rate, [this](const float* hz) { design(hz[0]); });
}

void SubBassMono::design(float hz) {
    SubBassDesign d;
    designSubBass(d, hz, sampleRate);
    const LinkwitzRiley& m = d.split;
    splitLanes[0].copyCoefficients(m.lowPass1, m.highPass1, m.lowPass1, m.highPass1);
    splitLanes[1].copyCoefficients(m.lowPass2, m.highPass2, m.lowPass2, m.highPass2);
    for (BiquadLanes& stage : guardLanes) {
        stage.copyCoefficients(d.guardAllPass, d.guardHighPass, d.guardAllPass, d.guardHighPass);
    }
}

bool SubBassMono::designStep(SubBassControls& c) {
    return glideDesignStep(glide, c, [this](const float* hz) { design(hz[0]); });
}

void SubBassMono::clear() {
    SubBassFollowers::clear();
    for (int stage = 0; stage < 2; ++stage) {
        splitLanes[stage].clear();
        guardLanes[stage].clear();
    }
}

void SubBassMono::processSample(SubBassControls& c, float& left, float& right) {
    if (glide.due()) {
        designStep(c);
    }
    float b = c.blend.load();
    b = glideStep(b, c.enabled.load() != 0 ? 1.0f : 0.0f, blendCoeff);
    c.blend = b;
    if (b < 5e-4f) {
        return;
    }
    processStep(b, left, right);
}

void SubBassMono::processPiece(SubBassControls& c, float* left, float* right, int frames,
                               bool useWide) {
    const float from = c.blend.load();
    const float to = c.enabled.load() != 0 ? 1.0f : 0.0f;
    float blends[maxPieceFrames];
    bool everySample = true;
    bool anySample = false;
    float b = from;
    if (settled(b, to, blendCoeff)) {
        std::fill(blends, blends + frames, b);
        everySample = anySample = !(b < 5e-4f);
    } else {
        for (int n = 0; n < frames; ++n) {
            b = glideStep(b, to, blendCoeff);
            blends[n] = b;
            everySample = everySample && !(b < 5e-4f);
            anySample = anySample || !(b < 5e-4f);
        }
    }
    const auto run = [&](int start, int count) {
        if (!anySample) {
            return;   // switched off for the whole piece: only the design glides
        }
        if (everySample) {
            processRun(blends + start, left + start, right + start, count, useWide);
            return;
        }
        for (int n = start; n < start + count; ++n) {
            if (!(blends[n] < 5e-4f)) {
                processStep(blends[n], left[n], right[n]);
            }
        }
    };
    glide.runBetweenSteps(
        c.designs, frames, [this, &c] { designStep(c); }, run);
    if (std::bit_cast<std::uint32_t>(c.blend.load()) == std::bit_cast<std::uint32_t>(from)) {
        c.blend = b;
    }
}

void SubBassMono::processRun(const float* blends, float* left, float* right, int frames,
                             bool useWide) {
    if (useWide) {
        processRunWide(blends, left, right, frames);
        return;
    }
    // processStep for every sample, in three passes: the split filters and energies, then the
    // gain targets four samples to a vector (their divides and square roots wait on nothing),
    // then the gain, the guard filters and the mix.
    Float4 split[maxPieceFrames];
    alignas(16) float mids[maxPieceFrames];
    alignas(16) float sides[maxPieceFrames];
    for (int n = 0; n < frames; ++n) {
        split[n] = splitStep(left[n], right[n]);
        mids[n] = energyMid;
        sides[n] = energySide;
    }
    // The last vector's samples past the piece compute nothing that is used.
    for (int n = frames; n % 4 != 0; ++n) {
        mids[n] = sides[n] = 0.0f;
    }
    alignas(16) float targets[maxPieceFrames];
    for (int n = 0; n < frames; n += 4) {
        gainTargets(&mids[n], &sides[n], &targets[n]);
    }
    // The two guard stages skewed in one set of lanes: lanes 0 and 1 the first stage at sample
    // n, lanes 2 and 3 the second (of the same design) at sample n - 1, which its first stage
    // gave the iteration before.
    if (frames <= 0) {
        return;
    }
    BiquadLanes guard = BiquadLanes::lowHalvesOf(guardLanes[0], guardLanes[1]);
    const Mask4 firstStage = maskOfBits(0b0011);
    Float4 guarded = guard.processWhere(firstStage, guardInput(targets[0], split[0]));
    for (int n = 1; n < frames; ++n) {
        guarded = guard.process(lowHalves(guardInput(targets[n], split[n]), guarded));
        mixGuarded(blends[n - 1], guarded[2], guarded[3], left[n - 1], right[n - 1]);
    }
    guarded = guard.processWhere(~firstStage, lowHalves(guarded, guarded));
    mixGuarded(blends[frames - 1], guarded[2], guarded[3], left[frames - 1], right[frames - 1]);
    guard.giveLowHalves(guardLanes[0], guardLanes[1]);
}

inline __attribute__((always_inline)) void SubBassMono::processStep(float b, float& left,
                                                                    float& right) {
    const Float4 split = splitStep(left, right);
    mixStep(b, gainTarget(energyMid, energySide), split, left, right);
}

inline __attribute__((always_inline)) Float4 SubBassMono::splitStep(float left, float right) {
    const float mid = (left + right) * invSqrt2;
    const float side = (left - right) * invSqrt2;
    // (low mid, high mid, low side, high side)
    const Float4 split = splitLanes[1].process(splitLanes[0].process(Float4{mid, mid, side, side}));
    const float lowMid = split[0];
    const float lowSide = split[2];
    energyMid += (lowMid * lowMid - energyMid) * energyCoeff;
    energySide += (lowSide * lowSide - energySide) * energyCoeff;
    return split;
}

VZ_WIDE void SubBassMono::processRunWide(const float* blends, float* left, float* right,
                                         int frames) {
    if (frames <= 0) {
        return;
    }
    using wide::Float8;
    wide::BiquadPair stages = wide::BiquadPair::of(splitLanes[0], splitLanes[1]);
    BiquadLanes guard = BiquadLanes::lowHalvesOf(guardLanes[0], guardLanes[1]);
    // The followers, held here for the run (the samples' stores cannot touch them).
    float mid = energyMid;
    float side = energySide;
    const float midSideCoeff = energyCoeff;
    // The gain in every lane, each lane the same chain.
    Float4 g = splat(gain);
    const Float4 gainStep = splat(gainCoeff);
    // splitStep's input of a sample, the sums in every lane and the mid's and side's lanes
    // blended.
    const auto inputAt = [&](int n) VZ_WIDE_INLINE {
        const Float4 l = splat(left[n]);
        const Float4 r = splat(right[n]);
        const Float4 midLanes = (l + r) * invSqrt2;
        const Float4 sideLanes = (l - r) * invSqrt2;
        return (Float4)_mm_blend_ps((__m128)midLanes, (__m128)sideLanes, 0b1100);
    };
    Float4 split[maxPieceFrames];
    alignas(16) float mids[maxPieceFrames];
    alignas(16) float sides[maxPieceFrames];
    alignas(16) float targets[maxPieceFrames];
    // Split iteration i: the first split stage of sample i beside the second of sample
    // i - 1 (the first alone at the first sample, the second alone after the last), then
    // the energies of sample i - 1 and the gain targets of each four samples.
    const wide::Mask8 firstStage{-1, -1, -1, -1, 0, 0, 0, 0};
    Float8 staged{};
    int targetsUpTo = 0;   // the gain targets before this sample are there
    const auto splitAt = [&](int i) VZ_WIDE_INLINE {
        const Float4 first = wide::lowHalf((__m256)staged);
        if (i == 0) {
            const Float4 in = inputAt(0);
            staged = stages.process<false>((Float8)wide::joined(in, in), firstStage);
            return;
        }
        if (i == frames) {
            staged = stages.process<false>((Float8)wide::joined(first, first), ~firstStage);
        } else {
            staged = stages.process((Float8)wide::joined(inputAt(i), first));
        }
        const Float4 s = wide::highHalf((__m256)staged);
        split[i - 1] = s;
        const float lowMid = s[0];
        const float lowSide = s[2];
        mid += (lowMid * lowMid - mid) * midSideCoeff;
        side += (lowSide * lowSide - side) * midSideCoeff;
        mids[i - 1] = mid;
        sides[i - 1] = side;
        // Each four a round later than they are there: a vector read of floats just stored
        // one by one would wait for the stores to land.
        if (i == frames) {
            // The last vector's samples past the run compute nothing that is used.
            for (int n = frames; n % 4 != 0; ++n) {
                mids[n] = sides[n] = 0.0f;
            }
            for (; targetsUpTo < frames; targetsUpTo += 4) {
                gainTargets(&mids[targetsUpTo], &sides[targetsUpTo], &targets[targetsUpTo]);
            }
        } else if (i % 4 == 0 && i >= 8) {
            gainTargets(&mids[i - 8], &sides[i - 8], &targets[i - 8]);
            targetsUpTo = i - 4;
        }
    };
    // Guard iteration i: the first guard stage of sample i beside the second of sample i - 1,
    // as processRun skews them, then the mix of sample i - 1.
    const Mask4 firstGuard = maskOfBits(0b0011);
    Float4 guarded{};
    const auto guardAt = [&](int i) VZ_WIDE_INLINE {
        // guardInput: lane 0 gain * low mid + high mid, lane 1 the high side (-0 + x is x,
        // whatever x); lanes 2 and 3 go unused.
        const auto input = [&] VZ_WIDE_INLINE {
            g += (splat(targets[i]) - g) * gainStep;
            const Float4 scaled =
                (Float4)_mm_blend_ps((__m128)(g * split[i]), (__m128)splat(-0.0f), 0b1110);
            return scaled + lanesOf<1, 3, 3, 3>(split[i]);
        };
        if (i == 0) {
            guarded = guard.processWhere(firstGuard, input());
            return;
        }
        if (i == frames) {
            guarded = guard.processWhere(~firstGuard, lowHalves(guarded, guarded));
        } else {
            guarded = guard.process(lowHalves(input(), guarded));
        }
        mixGuarded(blends[i - 1], guarded[2], guarded[3], left[i - 1], right[i - 1]);
    };
    // The guards run this many iterations behind the split, so that the gain targets of
    // their sample are there, their divide and square root done when the gain's chain asks
    // for them; the two filter chains overlap.
    constexpr int behind = 10;
    static_assert(behind >= 8, "the targets of a sample's four come 8 iterations after the first");
    const auto iterate = [&](int i) VZ_WIDE_INLINE {
        if (i <= frames) {
            splitAt(i);
        }
        if (i >= behind) {
            guardAt(i - behind);
        }
    };
    // The iterations with an edge (a stage alone, or idle) apart, so that the others test
    // for none.
    int i = 0;
    for (; i <= behind; ++i) {
        iterate(i);
    }
    for (; i < frames; ++i) {
        iterate(i);
    }
    for (; i <= frames + behind; ++i) {
        iterate(i);
    }
    stages.giveStates(splitLanes[0], splitLanes[1]);
    guard.giveLowHalves(guardLanes[0], guardLanes[1]);
    energyMid = mid;
    energySide = side;
    gain = g[0];
}

inline __attribute__((always_inline)) void SubBassMono::gainTargets(const float* mids,
                                                                    const float* sides,
                                                                    float* targets) {
    Float4 em{};
    Float4 es{};
    __builtin_memcpy(&em, mids, sizeof em);
    __builtin_memcpy(&es, sides, sizeof es);
    const Float4 target = gainTarget(em, es);
    __builtin_memcpy(targets, &target, sizeof target);
}

// For one sample (float) or four (Float4): the square root and limits are exact either way.
template <typename V>
inline __attribute__((always_inline)) V SubBassMono::gainTarget(V energyOfMid, V energyOfSide) {
    using std::sqrt;
    return limited(sqrt((energyOfMid + energyOfSide + 1e-7f) / (energyOfMid + 1e-7f)), V{} + 1.0f,
                   V{} + maxLowEndGain);
}

inline __attribute__((always_inline)) void SubBassMono::mixStep(float b, float target,
                                                                const Float4& split, float& left,
                                                                float& right) {
    // (new mid, new side)
    const Float4 guarded =
        guardLanes[1].process(guardLanes[0].process(guardInput(target, split)));
    mixGuarded(b, guarded[0], guarded[1], left, right);
}

inline __attribute__((always_inline)) Float4 SubBassMono::guardInput(float target,
                                                                     const Float4& split) {
    gain += (target - gain) * gainCoeff;
    return Float4{gain * split[0] + split[1], split[3], 0.0f, 0.0f};
}

inline __attribute__((always_inline)) void SubBassMono::mixGuarded(float b, float newMid,
                                                                   float newSide, float& left,
                                                                   float& right) {
    left = (newMid + newSide) * invSqrt2 * b + (1.0f - b) * left;
    right = (newMid - newSide) * invSqrt2 * b + (1.0f - b) * right;
}
