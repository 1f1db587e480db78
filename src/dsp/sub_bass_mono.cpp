/*
 * Makes the low end of a stereo signal mono, in place: mid and side are split at the mono
 * frequency, the low side is dropped, and the low mid is raised to make up for the lost energy. A
 * sample passes through splitInput, two split stages, followEnergies, gainTarget, guardInput, two
 * guard stages and mixGuarded. processLanes takes this path a sample at a time; processBlock takes
 * it by the block, where processRun overlaps the filter stages of neighbouring samples. Both forms
 * share the filter states, energies and gain, so these must advance once per processed sample, in
 * sample order.
 */
#include "sub_bass_mono.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "biquad_pair_wide.h"
#include "settled_glide.h"
#include "setup_math.h"

// The energies follow over 30 ms, the gain over 25 ms and the blend over 8 ms. The coefficients
// and the glide take the guarded rate, so they must be set again whenever the rate changes.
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
    // The value gainTarget gives for two zero energies, so the gain does not drift in silence
    // after a clear.
    gain = 1.0f;
}

// The guard sits 15 % above the mono frequency: 100 Hz gives 115 Hz. The other limit, 0.42 of the
// rate, keeps it below half the sample rate.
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
    // Both guard stages get the same pair of sections, so the side passes the high-pass twice.
    // Lanes 2 and 3 repeat the pair only to fill the register: guardInput feeds them zeros.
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

void SubBassMono::processLanes(SubBassControls& c, float& left, float& right) {
    if (glide.due()) {
        designStep(c);
    }
    float b = c.blend.load();
    b += ((c.enabled.load() != 0 ? 1.0f : 0.0f) - b) * blendCoeff;
    c.blend = b;
    // Below this the sample stays as it came, and the filters, energies and gain stand still until
    // the blend rises again. After switching off, the fall from 1 to 0.0005 takes about 7.6 time
    // constants of the blend (ln 2000).
    if (b < 5e-4f) {
        return;
    }
    processStep(b, left, right);
}

void SubBassMono::processBlock(SubBassControls& c, float* left, float* right, int frames,
                               bool wideLanes) {
    const float from = c.blend.load();
    const float to = c.enabled.load() != 0 ? 1.0f : 0.0f;
    float blends[maxBlockFrames];
    bool everySample = true;
    float b = from;
    if (settled(b, to, blendCoeff)) {
        std::fill(blends, blends + frames, b);
        everySample = !(b < 5e-4f);
    } else {
        for (int n = 0; n < frames; ++n) {
            b += (to - b) * blendCoeff;
            blends[n] = b;
            everySample = everySample && !(b < 5e-4f);
        }
    }
    // The flag covers the whole block: a single sample under the threshold sends every piece
    // through the loop below, which skips such samples just as processLanes does.
    const auto run = [&](int start, int count) {
        if (everySample) {
            processRun(blends + start, left + start, right + start, count, wideLanes);
            return;
        }
        for (int n = start; n < start + count; ++n) {
            if (!(blends[n] < 5e-4f)) {
                processStep(blends[n], left[n], right[n]);
            }
        }
    };
    glide.block(
        c.designs, frames, [this, &c] { designStep(c); }, run);
    // Comparing bits rather than values also recognises an unchanged NaN. If the blend was
    // replaced during the block, this block's samples keep the fade computed above and the next
    // block starts from the new value.
    if (std::bit_cast<std::uint32_t>(c.blend.load()) == std::bit_cast<std::uint32_t>(from)) {
        c.blend = b;
    }
}

void SubBassMono::processRun(const float* blends, float* left, float* right, int frames,
                             bool wideLanes) {
    // processStep for every sample, in three passes: the split filters and energies, then the
    // gain targets four samples to a vector (their divides and square roots wait on nothing),
    // then the gain, the guard filters and the mix.
    Float4 split[maxBlockFrames];
    alignas(16) float mids[maxBlockFrames];
    alignas(16) float sides[maxBlockFrames];
    if (wideLanes) {
        splitStepsWide(left, right, split, mids, sides, frames);
    } else {
        for (int n = 0; n < frames; ++n) {
            split[n] = splitStep(left[n], right[n]);
            // The energies as they stand after this sample, which is what processStep hands to
            // gainTarget.
            mids[n] = energyMid;
            sides[n] = energySide;
        }
    }
    // The last vector's samples past the block compute nothing that is used.
    for (int n = frames; n % 4 != 0; ++n) {
        // With 5 frames this fills samples 5 to 7. Zero energies give a target of exactly 1, so
        // the spare lanes divide by no zero.
        mids[n] = sides[n] = 0.0f;
    }
    alignas(16) float targets[maxBlockFrames];
    for (int n = 0; n < frames; n += 4) {
        Float4 em{};
        Float4 es{};
        __builtin_memcpy(&em, &mids[n], sizeof em);
        __builtin_memcpy(&es, &sides[n], sizeof es);
        const Float4 target = gainTarget(em, es);
        __builtin_memcpy(&targets[n], &target, sizeof target);
    }
    // The two guard stages skewed in one set of lanes: lanes 0 and 1 the first stage at sample
    // n, lanes 2 and 3 the second (of the same design) at sample n - 1, which its first stage
    // gave the iteration before.
    if (frames <= 0) {
        return;
    }
    const auto low = [](Float4 first, Float4 second) {
        return std::bit_cast<Float4>(
            _mm_movelh_ps(std::bit_cast<__m128>(first), std::bit_cast<__m128>(second)));
    };
    BiquadLanes guard;
    const BiquadLanes& stage1 = guardLanes[0];
    const BiquadLanes& stage2 = guardLanes[1];
    guard.b0 = low(stage1.b0, stage2.b0);
    guard.b1 = low(stage1.b1, stage2.b1);
    guard.b2 = low(stage1.b2, stage2.b2);
    guard.a1 = low(stage1.a1, stage2.a1);
    guard.a2 = low(stage1.a2, stage2.a2);
    guard.z1 = low(stage1.z1, stage2.z1);
    guard.z2 = low(stage1.z2, stage2.z2);
    const Mask4 firstStage = maskOfBits(0b0011);
    // Only the first stage has a sample here, so the mask holds the second stage's states. With
    // three frames the order is: stage 1 on sample 0; stage 1 on 1 with stage 2 on 0; stage 1 on 2
    // with stage 2 on 1; stage 2 on 2.
    Float4 guarded = guard.processWhere(firstStage, guardInput(targets[0], split[0]));
    for (int n = 1; n < frames; ++n) {
        guarded = guard.process(low(guardInput(targets[n], split[n]), guarded));
        // Lanes 2 and 3 have just finished sample n - 1, so the blend and the dry signal must come
        // from that index too. Overwriting the input is possible because the split pass has
        // already read all of it.
        mixGuarded(blends[n - 1], guarded[2], guarded[3], left[n - 1], right[n - 1]);
    }
    guarded = guard.processWhere(~firstStage, low(guarded, guarded));
    mixGuarded(blends[frames - 1], guarded[2], guarded[3], left[frames - 1], right[frames - 1]);
    // The states return to lanes 0 and 1 of their own stage, the second stage's moving down from
    // lanes 2 and 3, so that the next sample or block continues from them. The idle upper lanes
    // keep what they had.
    guardLanes[0].z1 = select(firstStage, guard.z1, stage1.z1);
    guardLanes[0].z2 = select(firstStage, guard.z2, stage1.z2);
    guardLanes[1].z1 = select(firstStage, lanesOf<2, 3, 2, 3>(guard.z1), stage2.z1);
    guardLanes[1].z2 = select(firstStage, lanesOf<2, 3, 2, 3>(guard.z2), stage2.z2);
}

inline __attribute__((always_inline)) void SubBassMono::processStep(float b, float& left,
                                                                    float& right) {
    // Needs to come first: it updates the two energies that the next line reads.
    const Float4 split = splitStep(left, right);
    mixStep(b, gainTarget(energyMid, energySide), split, left, right);
}

inline __attribute__((always_inline)) Float4 SubBassMono::splitInput(float left, float right) {
    // With this scale the same sum and difference in mixGuarded undo the transform: left 1 and
    // right 0 give mid and side 0.707, which turn back into 1 and 0.
    const float mid = (left + right) * invSqrt2;
    const float side = (left - right) * invSqrt2;
    return Float4{mid, mid, side, side};
}

inline __attribute__((always_inline)) void SubBassMono::followEnergies(const Float4& split) {
    const float lowMid = split[0];
    const float lowSide = split[2];
    energyMid += (lowMid * lowMid - energyMid) * energyCoeff;
    energySide += (lowSide * lowSide - energySide) * energyCoeff;
}

inline __attribute__((always_inline)) Float4 SubBassMono::splitStep(float left, float right) {
    // (low mid, high mid, low side, high side)
    const Float4 split = splitLanes[1].process(splitLanes[0].process(splitInput(left, right)));
    followEnergies(split);
    return split;
}

// Needs a processor with AVX2, which the caller vouches for through wideLanes. Stage 1 takes
// sample n in the low half while stage 2 takes stage 1's output for sample n - 1 in the high half.
__attribute__((target("avx2"))) void SubBassMono::splitStepsWide(const float* left,
                                                                 const float* right,
                                                                 Float4* split, float* mids,
                                                                 float* sides, int frames) {
    if (frames <= 0) {
        return;
    }
    using wide::Float8;
    wide::BiquadPair stages = wide::BiquadPair::of(splitLanes[0], splitLanes[1]);
    const auto follow = [&](int n, Float4 s) __attribute__((target("avx2"), always_inline)) {
        split[n] = s;
        followEnergies(s);
        mids[n] = energyMid;
        sides[n] = energySide;
    };
    // The first stage alone at the first sample, the second alone after the last.
    const wide::Mask8 firstStage{-1, -1, -1, -1, 0, 0, 0, 0};
    const Float4 in = splitInput(left[0], right[0]);
    Float8 staged = stages.process<false>((Float8)wide::joined(in, in), firstStage);
    for (int n = 1; n < frames; ++n) {
        const Float4 first = wide::lowHalf((__m256)staged);
        staged = stages.process((Float8)wide::joined(splitInput(left[n], right[n]), first));
        // The energies depend on their previous values, so they are followed one sample at a time,
        // in order, as each leaves stage 2.
        follow(n - 1, wide::highHalf((__m256)staged));
    }
    const Float4 first = wide::lowHalf((__m256)staged);
    staged = stages.process<false>((Float8)wide::joined(first, first), ~firstStage);
    follow(frames - 1, wide::highHalf((__m256)staged));
    stages.giveStates(splitLanes[0], splitLanes[1]);
}

// For one sample (float) or four (Float4): the square root and limits are exact either way.
template <typename V>
inline __attribute__((always_inline)) V SubBassMono::gainTarget(V energyOfMid, V energyOfSide) {
    using std::sqrt;
    // The gain that brings the low mid's energy up to that of mid and side together. Energies 0.04
    // and 0.01 give sqrt(1.25), about 1.118; equal energies give about 1.414, the upper limit,
    // which also holds when there is side but hardly any mid.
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
    // Moves the gain by one sample, so it must be called exactly once for each processed sample.
    gain += (target - gain) * gainCoeff;
    // The fold to mono happens here: split[2], the low side, is left out, and only the low mid is
    // raised.
    return Float4{gain * split[0] + split[1], split[3], 0.0f, 0.0f};
}

inline __attribute__((always_inline)) void SubBassMono::mixGuarded(float b, float newMid,
                                                                   float newSide, float& left,
                                                                   float& right) {
    // A linear crossfade: at b = 0.25 a quarter is processed signal and three quarters the input;
    // at b = 1 the input drops out.
    left = (newMid + newSide) * invSqrt2 * b + (1.0f - b) * left;
    right = (newMid - newSide) * invSqrt2 * b + (1.0f - b) * right;
}
