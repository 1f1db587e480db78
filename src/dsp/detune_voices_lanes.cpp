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
    for (; n + 2 <= frames; n += 2) {
        lines.pushAll(x[n]);
        lines.pushAll(x[n + 1]);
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
    for (; n < frames; ++n) {
        lines.pushAll(x[n]);
        up[n] = mixVoices(lines.readCubicAt(voiced[n].places), voiced[n].g, voiced[n].h, down[n]);
    }
}

__attribute__((target("avx2"))) void DetuneVoicesLanes::findVoicesWide(Voiced* voiced, int frames,
                                                                       int voicedBits) {
    constexpr int mask = DetuneVoices::capacity - 1;
    Float4 keptUp = phaseUp;
    Float4 keptDown = phaseDown;
    Int4 index = writeIndex;
    int n = 0;
    for (; n + 2 <= frames; n += 2) {
        Float4 upAngle[2];
        Float4 downAngle[2];
        for (int j = 0; j < 2; ++j) {
            Float4 pu{};
            Float4 pd{};
            advancePhases(keptUp, keptDown, voicedBits, pu, pd);
            voiced[n + j].places = placesAt(index, pu, pd);
            upAngle[j] = twoPi * pu;
            downAngle[j] = twoPi * pd;
            index = (index + 1) & mask;
        }
        // The weights (1 - cos) / 2, lane by lane as detuneCrossfadeWeights computes them:
        // up and down of the first sample, then of the second.
        const Float4 first = (1.0f - portable::wide::cos(Float4{upAngle[0][0], upAngle[0][1],
                                                                upAngle[0][2], downAngle[0][0]})) *
                             0.5f;
        const Float4 second = (1.0f - portable::wide::cos(Float4{downAngle[0][1], downAngle[0][2],
                                                                 upAngle[1][0], upAngle[1][1]})) *
                              0.5f;
        const Float4 third =
            (1.0f - portable::wide::cos(
                        Float4{upAngle[1][2], downAngle[1][0], downAngle[1][1], downAngle[1][2]})) *
            0.5f;
        voiced[n].g = first;
        voiced[n].h = Float4{first[3], second[0], second[1], 0.5f};
        voiced[n + 1].g = Float4{second[2], second[3], third[0], 0.5f};
        voiced[n + 1].h = Float4{third[1], third[2], third[3], 0.5f};
    }
    phaseUp = keptUp;
    phaseDown = keptDown;
    writeIndex = index;
    findVoices(voiced + n, frames - n, voicedBits);   // an odd sample left over
}
