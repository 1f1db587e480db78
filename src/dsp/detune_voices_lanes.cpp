#include "detune_voices_lanes.h"

#include "lane_lines_wide.h"
#include "portable_math_wide.h"

void DetuneVoicesLanes::setupLane(int lane, const DetuneVoicesDesign& design) {
    incUp[lane] = design.incUp;
    incDown[lane] = design.incDown;
    delayUp[lane] = design.delayUp;
    delayDown[lane] = design.delayDown;
    window[lane] = design.window;
}

void DetuneVoicesLanes::clear() {
    lines.clear();
    writeIndex = Int4{};
    phaseUp = splat(detuneUpStartPhase);
    phaseDown = splat(detuneDownStartPhase);
}

__attribute__((target("avx2"))) void DetuneVoicesLanes::runWide(const Float4* x, Float4* up,
                                                                Float4* down, int frames,
                                                                int voicedBits) {
    Voiced voiced[maxRunFrames];
    findVoicesWide(voiced, frames, voicedBits);
    const __m256 one = _mm256_set1_ps(1.0f);
    int n = 0;
    // Both samples' writes come first. Sample n's reads still find what run<true> finds:
    // with LaneLines' clamps, the reads of a sample that writes slot w touch the slots from
    // w + 2 round to w - 1, never w + 1, where sample n + 1 writes.
    // pushAll's slot in a register for the pairs (the line stores would otherwise send it
    // through memory at every sample).
    int slot = lines.slot[0];
    for (; n + 2 <= frames; n += 2) {
        lines.writeAll(slot, x[n]);
        slot = (slot + 1) & Lines::mask;
        lines.writeAll(slot, x[n + 1]);
        slot = (slot + 1) & Lines::mask;
        __m256 taps[3];
        wide::readCubicAt(lines, lines, voiced[n].places, voiced[n + 1].places, taps);
        __m256 upFirst{}, upSecond{}, downFirst{}, downSecond{};
        wide::unpackThree(taps, upFirst, upSecond, downFirst, downSecond);
        const __m256 g = wide::joined(voiced[n].g, voiced[n + 1].g);
        const __m256 h = wide::joined(voiced[n].h, voiced[n + 1].h);
        const __m256 voicedDown = downFirst * (one - h) + downSecond * h;
        const __m256 voicedUp = upFirst * (one - g) + upSecond * g;
        up[n] = wide::lowHalf(voicedUp);
        up[n + 1] = wide::highHalf(voicedUp);
        down[n] = wide::lowHalf(voicedDown);
        down[n + 1] = wide::highHalf(voicedDown);
    }
    lines.slot[0] = lines.slot[1] = lines.slot[2] = slot;
    for (; n < frames; ++n) {
        lines.pushAll(x[n]);
        up[n] = mixVoices(lines.readCubicAt(voiced[n].places), voiced[n].g, voiced[n].h, down[n]);
    }
}

namespace {

// select(m, b, a) in one instruction, for masks of whole lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 blended(__m256 a, __m256 b, __m256 m) {
    return _mm256_blendv_ps(a, b, m);
}

}   // namespace

__attribute__((target("avx2"))) void DetuneVoicesLanes::findVoicesWide(Voiced* voiced, int frames,
                                                                       int voicedBits) {
    constexpr int mask = DetuneVoices::capacity - 1;
    const Mask4 voicedLanes = maskOfBits(voicedBits);
    const bool everyVoiced = voicedBits == allBandBits;
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 windows = wide::joined(window, window);
    const __m256 upDelays = wide::joined(delayUp, delayUp);
    const __m256 downDelays = wide::joined(delayDown, delayDown);
    // The phases of both voices, up beside down, advancePhases on both halves at once.
    const __m256 increments = wide::joined(incUp, incDown);
    const __m256 voicedMask = wide::joined(std::bit_cast<Float4>(voicedLanes), std::bit_cast<Float4>(voicedLanes));
    __m256 kept = wide::joined(phaseUp, phaseDown);
    // The write indices of samples n and n + 1.
    __m256i index = wide::joined(writeIndex, (writeIndex + 1) & mask);
    int n = 0;
    for (; n + 2 <= frames; n += 2) {
        __m256 phases[2];
        for (int j = 0; j < 2; ++j) {
            __m256 p = kept + increments;
            p = blended(p, p - 1.0f, _mm256_cmp_ps(p, one, _CMP_GE_OQ));
            // With every band lane voiced, lane 3 idles along.
            kept = everyVoiced ? p : blended(kept, p, voicedMask);
            phases[j] = p;
        }
        // placesAt for both samples, the first in the low halves.
        const __m256 up = _mm256_permute2f128_ps(phases[0], phases[1], 0x20);
        const __m256 down = _mm256_permute2f128_ps(phases[0], phases[1], 0x31);
        __m256 p2 = up + 0.5f;
        p2 = blended(p2, p2 - 1.0f, _mm256_cmp_ps(p2, one, _CMP_GE_OQ));
        __m256 q2 = down + 0.5f;
        q2 = blended(q2, q2 - 1.0f, _mm256_cmp_ps(q2, one, _CMP_GE_OQ));
        __m256 delays[3];
        wide::packThree((one - p2) * windows + upDelays, (one - up) * windows + upDelays,
                        q2 * windows + downDelays, down * windows + downDelays, delays);
        __m256i indices[3];
        wide::packedLanes(index, indices);
        for (int j = 0; j < 3; ++j) {
            __m256i first{};
            __m256 t{};
            wide::position<DetuneVoices::capacity>(indices[j], delays[j], first, t);
            voiced[n].places.v[j].first = std::bit_cast<Int4>(_mm256_castsi256_si128(first));
            voiced[n + 1].places.v[j].first = std::bit_cast<Int4>(_mm256_extracti128_si256(first, 1));
            voiced[n].places.v[j].t = wide::lowHalf(t);
            voiced[n + 1].places.v[j].t = wide::highHalf(t);
        }
        index = _mm256_and_si256(_mm256_add_epi32(index, _mm256_set1_epi32(2)),
                                 _mm256_set1_epi32(mask));
        // The weights (1 - cos) / 2, lane by lane as detuneCrossfadeWeights computes them:
        // up and down of the first sample, then of the second, packed as packThree packs
        // four reads.
        const __m256 upAngle = twoPi * up;
        const __m256 downAngle = twoPi * down;
        const PackedThree angles = packThree(wide::lowHalf(upAngle), wide::lowHalf(downAngle),
                                             wide::highHalf(upAngle), wide::highHalf(downAngle));
        PackedThree weights{};
        for (int j = 0; j < 3; ++j) {
            weights.v[j] = (1.0f - portable::wide::cosOneChain(angles.v[j])) * 0.5f;
        }
        unpackThree(weights, voiced[n].g, voiced[n].h, voiced[n + 1].g, voiced[n + 1].h);
    }
    phaseUp = wide::lowHalf(kept);
    phaseDown = wide::highHalf(kept);
    writeIndex = std::bit_cast<Int4>(_mm256_castsi256_si128(index));
    findVoices(voiced + n, frames - n, voicedBits);   // an odd sample left over
}
