#include "sub_bass_mono.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "settled_glide.h"
#include "setup_math.h"

void SubBassMono::setup(float rate) {
    const float guarded = guardSampleRate(rate);
    sampleRate = guarded;
    energyCoeff = smoothingCoefficient(guarded, 0.03f);
    gainCoeff = smoothingCoefficient(guarded, 0.025f);
    blendCoeff = smoothingCoefficient(guarded, 0.008f);
    glide.setup(guarded);
    setFrequency(monoHz);
    clear();
    // Designed at once for this rate, also where the frequency stays as it was, and still
    // jumping to a change that comes before the first sample.
    designStep();
    design(glide.now[0]);
    copyLanes();
    glide.restart();
    snap();
}

void SubBassMono::setFrequency(float hz) {
    const DesignChange change(designs);
    float f = hz;
    if (f > 300.0f) {
        f = 300.0f;
    } else if (!(f >= 20.0f)) {   // below 20, or NaN
        f = 20.0f;
    }
    monoHz = f;
}

void SubBassMono::design(float hz) {
    const float rate = sampleRate;
    // Above the mono frequency the side's own high-pass is squared at this guard, and the
    // mid gets the matching all-pass turn. Sections of one shape at one frequency share one
    // design.
    const float guardHz = std::min(0.42f * rate, 1.15f * hz);
    midSplit.design(hz, rate);
    sideSplit.takeDesign(midSplit);
    designHighPass(sideHighPass1, guardHz, butterworthQ, rate);
    sideHighPass2.takeDesign(sideHighPass1);
    designAllPass(midAllPass1, guardHz, butterworthQ, rate);
    midAllPass2.takeDesign(midAllPass1);
}

bool SubBassMono::designStep() {
    const bool moved = glide.step(designs, [this](float* hz) { hz[0] = monoHz; });
    if (moved) {
        design(glide.now[0]);
    }
    return moved;
}

void SubBassMono::clear() {
    glide.restart();
    midSplit.clear();
    sideSplit.clear();
    sideHighPass1.clear();
    sideHighPass2.clear();
    midAllPass1.clear();
    midAllPass2.clear();
    for (int stage = 0; stage < 2; ++stage) {
        splitLanes[stage].clear();
        guardLanes[stage].clear();
    }
    energyMid = energySide = 0.0f;
    gain = 1.0f;
}

void SubBassMono::process(float& left, float& right) {
    if (glide.due()) {
        designStep();
    }
    float b = blend.load();
    b += ((enabled.load() != 0 ? 1.0f : 0.0f) - b) * blendCoeff;
    blend = b;
    if (b < 5e-4f) {
        return;   // switched off: exactly transparent, the filters rest
    }

    const float mid = (left + right) * invSqrt2;
    const float side = (left - right) * invSqrt2;
    float lowMid = 0.0f, highMid = 0.0f, lowSide = 0.0f, highSide = 0.0f;
    midSplit.process(mid, lowMid, highMid);
    sideSplit.process(side, lowSide, highSide);

    energyMid += (lowMid * lowMid - energyMid) * energyCoeff;
    energySide += (lowSide * lowSide - energySide) * energyCoeff;
    const float target = limited(std::sqrt((energyMid + energySide + 1e-7f) / (energyMid + 1e-7f)),
                                 1.0f, maxLowEndGain);
    gain += (target - gain) * gainCoeff;

    const float newMid = midAllPass2.process(midAllPass1.process(gain * lowMid + highMid));
    const float newSide = sideHighPass2.process(sideHighPass1.process(highSide));

    left = (newMid + newSide) * invSqrt2 * b + (1.0f - b) * left;
    right = (newMid - newSide) * invSqrt2 * b + (1.0f - b) * right;
}

void SubBassMono::copyLanes() {
    const LinkwitzRiley& m = midSplit;
    const LinkwitzRiley& s = sideSplit;
    splitLanes[0].copyCoefficients(m.lowPass1, m.highPass1, s.lowPass1, s.highPass1);
    splitLanes[1].copyCoefficients(m.lowPass2, m.highPass2, s.lowPass2, s.highPass2);
    guardLanes[0].copyCoefficients(midAllPass1, sideHighPass1, midAllPass1, sideHighPass1);
    guardLanes[1].copyCoefficients(midAllPass2, sideHighPass2, midAllPass2, sideHighPass2);
}

void SubBassMono::processLanes(float& left, float& right) {
    if (glide.due() && designStep()) {
        copyLanes();
    }
    float b = blend.load();
    b += ((enabled.load() != 0 ? 1.0f : 0.0f) - b) * blendCoeff;
    blend = b;
    if (b < 5e-4f) {
        return;
    }
    processStep(b, left, right);
}

void SubBassMono::processBlock(float* left, float* right, int frames) {
    const float from = blend.load();
    const float to = enabled.load() != 0 ? 1.0f : 0.0f;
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
    const auto run = [&](int start, int count) {
        if (everySample) {
            processRun(blends + start, left + start, right + start, count);
            return;
        }
        for (int n = start; n < start + count; ++n) {
            if (!(blends[n] < 5e-4f)) {
                processStep(blends[n], left[n], right[n]);
            }
        }
    };
    glide.block(designs, frames, [this] {
        if (designStep()) {
            copyLanes();
        }
    }, run);
    if (std::bit_cast<std::uint32_t>(blend.load()) == std::bit_cast<std::uint32_t>(from)) {
        blend = b;
    }
}

void SubBassMono::processRun(const float* blends, float* left, float* right, int frames) {
    // processStep for every sample, in three passes: the split filters and energies, then the
    // gain targets four samples to a vector (their divides and square roots wait on nothing),
    // then the gain, the guard filters and the mix.
    Float4 split[maxBlockFrames];
    alignas(16) float mids[maxBlockFrames];
    alignas(16) float sides[maxBlockFrames];
    for (int n = 0; n < frames; ++n) {
        split[n] = splitStep(left[n], right[n]);
        mids[n] = energyMid;
        sides[n] = energySide;
    }
    // The last vector's samples past the block compute nothing that is used.
    for (int n = frames; n % 4 != 0; ++n) {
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
    for (int n = 0; n < frames; ++n) {
        mixStep(blends[n], targets[n], split[n], left[n], right[n]);
    }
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
    gain += (target - gain) * gainCoeff;
    const Float4 toGuard{gain * split[0] + split[1], split[3], 0.0f, 0.0f};
    // (new mid, new side)
    const Float4 guarded = guardLanes[1].process(guardLanes[0].process(toGuard));
    const float newMid = guarded[0];
    const float newSide = guarded[1];
    left = (newMid + newSide) * invSqrt2 * b + (1.0f - b) * left;
    right = (newMid - newSide) * invSqrt2 * b + (1.0f - b) * right;
}
