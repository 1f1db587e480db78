#pragma once

#include "dsp/blocks/detune_voices.h"
#include "dsp/blocks/setup_math.h"
#include "dsp/lanes/float4.h"
#include "dsp/lanes/lane_lines.h"
#include "dsp/lanes/portable_math_lanes.h"
#include "dsp/wide/wide_target.h"

// One DetuneVoices per band lane, computing what DetuneVoices::write and process compute.
struct DetuneVoicesLanes {
    LaneLines<DetuneVoices::capacity> lines;
    Int4 writeIndex{};
    Float4 phaseUp = splat(detuneUpStartPhase);
    Float4 phaseDown = splat(detuneDownStartPhase);
    Float4 incUp{};
    Float4 incDown{};
    Float4 delayUp = splat(4.0f);
    Float4 delayDown = splat(4.0f);
    Float4 window = splat(64.0f);

    // One lane's settings; the states start afresh at clear().
    void setupLane(int lane, const DetuneVoicesDesign& design);
    void clear();

    // The lanes in `written` store x, as write and process both do; of those, the lanes in
    // `voiced` also advance their phases and give their voices in up and down (the other
    // lanes of up and down are unspecified); then every written lane moves its index on.
    void process(Mask4 written, int writtenBits, Mask4 voiced, int voicedBits, Float4 x, Float4& up,
                 Float4& down);
    // process for each sample n < frames with every band lane written and none voiced, x(n)
    // giving sample n: only the lines take the run.
    template <typename At>
    void writeRun(int frames, At x) {
        if (!lines.inStep()) {
            Float4 up{};
            Float4 down{};
            for (int n = 0; n < frames; ++n) {
                process(maskOfBits(allBandBits), allBandBits, Mask4{}, 0, x(n), up, down);
            }
            return;
        }
        lines.pushAllRun(frames, x);
        writeIndex = (writeIndex + frames) & (DetuneVoices::capacity - 1);
    }
    // process for each of `frames` samples with every band lane written and the lanes of
    // voicedBits (not 0) voiced, the state held in registers for the run. useWide: two
    // samples at a time in 256-bit registers (see cpu_features.h); wider as well: the
    // crossfade cosines of four pairs of samples and the reads of four samples in 512-bit
    // registers.
    void processRun(const Float4* x, Float4* up, Float4* down, int frames, int voicedBits,
                    bool useWide, bool wider) {
        if (!lines.inStep()) {
            run<false>(x, up, down, frames, voicedBits);
        } else if (useWide && wider) {
            runWider(x, up, down, frames, voicedBits);
        } else if (useWide) {
            runWide(x, up, down, frames, voicedBits, wider);
        } else {
            run<true>(x, up, down, frames, voicedBits);
        }
    }

    // The longest run processRun takes.
    static constexpr int maxRunFrames = 64;

private:
    using Lines = LaneLines<DetuneVoices::capacity>;

    // The voices of one sample at the given phases, after its write.
    Float4 voicesAt(Int4 index, Float4 pu, Float4 pd, Float4& down) const;
    // Its two halves: where the four reads of the sample lie, and their crossfade.
    Lines::PackedReadPoints placesAt(Int4 index, Float4 pu, Float4 pd) const;
    static Float4 mixVoices(const PackedThree& taps, Float4 g, Float4 h, Float4& down);
    // A run in two passes: first the phases, weights and read places of every sample, which
    // need no line; then the writes, reads and crossfades.
    struct Voiced {
        Lines::PackedReadPoints places;
        Float4 g, h;
    };
    void findVoices(Voiced* voiced, int frames, int voicedBits);
    // What runWide reads for samples n and n + 1, laid out as its 256-bit registers take it,
    // the first sample in the low halves: packed read j's slots and fractions, and the
    // crossfade weights of both voices (lane 3 of each half holds another weight).
    struct VoicedPair {
        alignas(32) std::int32_t slot[3][8];
        alignas(32) float t[3][8];
        alignas(32) float g[8];
        alignas(32) float h[8];
    };
    // findVoices for frames / 2 pairs, and for an odd sample left over in `last`: a pass for
    // the phases, the places and the angles of the weights, then one for the weights.
    // Returns whether a clamped delay of the run reached 8187 samples or more, the far end of
    // the line, where a read finds a slot that one of the next three samples writes.
    VZ_WIDE bool findVoicesWide(VoicedPair* pairs, Voiced& last, int frames, int voicedBits,
                                bool wider);
    // The second pass on `count` pairs at once: their twelve cosines each in three
    // registers of four doubles; its parts, the angles out of the pairs and the weights
    // from the cosines into them.
    template <int count>
    static void weighPairsWide(VoicedPair* pairs);
    template <int count>
    static void anglesOf(const VoicedPair* pairs, Float4* angles);
    template <int count>
    static void weighByCosines(VoicedPair* pairs, const Float4* cosines);
    // The second pass on every pair, four at a time, in 512-bit registers.
    VZ_WIDER static void weighAllWider(VoicedPair* pairs, int pairCount);
    // The phases the next sample reads at (every lane, as process) in pu and pd; those the
    // voiced lanes keep in keptUp and keptDown.
    void advancePhases(Float4& keptUp, Float4& keptDown, int voicedBits, Float4& pu,
                       Float4& pd) const;
    template <bool inStep>
    void run(const Float4* x, Float4* up, Float4* down, int frames, int voicedBits);
    // run<true> with the reads of samples n and n + 1 in the halves of 256-bit registers.
    VZ_WIDE void runWide(const Float4* x, Float4* up, Float4* down, int frames, int voicedBits,
                         bool wider);
    // runWide's writes, reads and crossfades of the pairs from sample `from` (even) on, and of
    // the odd sample left over.
    VZ_WIDE void readVoicesWide(const VoicedPair* pairs, const Voiced& last, const Float4* x,
                                Float4* up, Float4* down, int from, int frames);
    // runWide with the reads of four samples in the quarters of 512-bit registers, where no
    // read of the run lies at the far end of the line (findVoicesWide).
    VZ_WIDER void runWider(const Float4* x, Float4* up, Float4* down, int frames, int voicedBits);
};

// Inline, as the band path calls it once a sample.

// The raised-cosine weights (1 - cos(2 pi phase)) / 2 of both voices' three lanes, in three
// double registers rather than four.
inline void detuneCrossfadeWeights(Float4 phaseUp, Float4 phaseDown, Float4& up, Float4& down) {
    const Float4 angleUp = twoPi * phaseUp;
    const Float4 angleDown = twoPi * phaseDown;
    const Float4 first = portable::cos(Float4{angleUp[0], angleUp[1], angleUp[2], angleDown[0]});
    const Float4 second = portable::cos(Float4{angleDown[1], angleDown[2], 0.0f, 0.0f}, 0x3);
    up = (1.0f - first) * 0.5f;
    down = (1.0f - Float4{first[3], second[0], second[1], 0.0f}) * 0.5f;
}

inline void DetuneVoicesLanes::process(Mask4 written, int writtenBits, Mask4 voiced, int voicedBits,
                                       Float4 x, Float4& up, Float4& down) {
    constexpr int mask = DetuneVoices::capacity - 1;
    lines.push(writtenBits, x);   // the write comes before the reads

    if (voicedBits != 0) {
        Float4 pu = phaseUp + incUp;
        pu = select(pu >= 1.0f, pu - 1.0f, pu);
        Float4 pd = phaseDown + incDown;
        pd = select(pd >= 1.0f, pd - 1.0f, pd);
        up = voicesAt(writeIndex, pu, pd, down);

        // With every band lane voiced, lane 3 idles along.
        phaseUp = voicedBits == allBandBits ? pu : select(voiced, pu, phaseUp);
        phaseDown = voicedBits == allBandBits ? pd : select(voiced, pd, phaseDown);
    }
    const Int4 next = (writeIndex + 1) & mask;
    writeIndex = writtenBits == allBandBits ? next : select(written, next, writeIndex);
}

inline __attribute__((always_inline)) DetuneVoicesLanes::Lines::PackedReadPoints
DetuneVoicesLanes::placesAt(Int4 index, Float4 pu, Float4 pd) const {
    Float4 p2 = pu + 0.5f;
    p2 = select(p2 >= 1.0f, p2 - 1.0f, p2);
    Float4 q2 = pd + 0.5f;
    q2 = select(q2 >= 1.0f, q2 - 1.0f, q2);
    // The four reads of three lanes as three full ones.
    return Lines::readPoint(
        packedLanes(index),
        packThree((1.0f - p2) * window + delayUp, (1.0f - pu) * window + delayUp,
                  q2 * window + delayDown, pd * window + delayDown));
}

inline __attribute__((always_inline)) Float4 DetuneVoicesLanes::mixVoices(const PackedThree& taps,
                                                                          Float4 g, Float4 h,
                                                                          Float4& down) {
    Float4 upFirst{};
    Float4 upSecond{};
    Float4 downFirst{};
    Float4 downSecond{};
    unpackThree(taps, upFirst, upSecond, downFirst, downSecond);
    down = downFirst * (1.0f - h) + downSecond * h;
    return upFirst * (1.0f - g) + upSecond * g;
}

inline __attribute__((always_inline)) Float4 DetuneVoicesLanes::voicesAt(Int4 index, Float4 pu,
                                                                         Float4 pd,
                                                                         Float4& down) const {
    Float4 g{};
    Float4 h{};
    detuneCrossfadeWeights(pu, pd, g, h);
    return mixVoices(lines.readCubicAt(placesAt(index, pu, pd)), g, h, down);
}

inline __attribute__((always_inline)) void DetuneVoicesLanes::advancePhases(
    Float4& keptUp, Float4& keptDown, int voicedBits, Float4& pu, Float4& pd) const {
    pu = keptUp + incUp;
    pu = select(pu >= 1.0f, pu - 1.0f, pu);
    pd = keptDown + incDown;
    pd = select(pd >= 1.0f, pd - 1.0f, pd);
    // With every band lane voiced, lane 3 idles along.
    const Mask4 voiced = maskOfBits(voicedBits);
    keptUp = voicedBits == allBandBits ? pu : select(voiced, pu, keptUp);
    keptDown = voicedBits == allBandBits ? pd : select(voiced, pd, keptDown);
}

inline __attribute__((always_inline)) void DetuneVoicesLanes::findVoices(Voiced* voiced, int frames,
                                                                         int voicedBits) {
    constexpr int mask = DetuneVoices::capacity - 1;
    Float4 keptUp = phaseUp;
    Float4 keptDown = phaseDown;
    Int4 index = writeIndex;
    for (int n = 0; n < frames; ++n) {
        Float4 pu{};
        Float4 pd{};
        advancePhases(keptUp, keptDown, voicedBits, pu, pd);
        voiced[n].places = placesAt(index, pu, pd);
        detuneCrossfadeWeights(pu, pd, voiced[n].g, voiced[n].h);
        index = (index + 1) & mask;
    }
    phaseUp = keptUp;
    phaseDown = keptDown;
    writeIndex = index;
}

template <bool inStep>
void DetuneVoicesLanes::run(const Float4* x, Float4* up, Float4* down, int frames, int voicedBits) {
    Voiced voiced[maxRunFrames];
    findVoices(voiced, frames, voicedBits);
    for (int n = 0; n < frames; ++n) {
        if constexpr (inStep) {
            lines.pushAll(x[n]);
        } else {
            lines.push(allBandBits, x[n]);
        }
        up[n] = mixVoices(lines.readCubicAt(voiced[n].places), voiced[n].g, voiced[n].h, down[n]);
    }
}
