#pragma once

#include "dsp/lanes/float4.h"
#include "dsp/lanes/lane_lines.h"
#include "dsp/blocks/modulated_allpass.h"

// One ModulatedAllpass per band lane, computing what ModulatedAllpass::process computes.
struct ModulatedAllpassLanes {
    using Lines = LaneLines<ModulatedAllpass::capacity>;
    // The longest run findReadPoints and readRun take.
    static constexpr int maxRunFrames = 64;

    Lines lines;
    Int4 writeIndex{};
    Float4 baseDelay = splat(4.0f);
    Float4 modDepth{};
    Float4 gain{};
    Float4 k{};   // the oscillator, as QuadratureLfo
    Float4 s{};
    Float4 c = splat(1.0f);

    Float4 startS{};   // the oscillator at its start phase
    Float4 startC = splat(1.0f);

    // One lane's settings; its state takes them at the next clear().
    void setupLane(int lane, const ModulatedAllpassDesign& design) {
        baseDelay[lane] = design.baseDelay;
        modDepth[lane] = design.modDepth;
        gain[lane] = design.gain;
        k[lane] = design.lfo.k;
        startS[lane] = design.lfo.s;
        startC[lane] = design.lfo.c;
    }
    void clear() {
        lines.clear();
        writeIndex = Int4{};
        s = startS;
        c = startC;
    }

    // Only the lanes in `active` (mask and the same lanes as bits) move on.
    Float4 process(Mask4 active, int activeBits, Float4 x) {
        return activeBits == allBandBits ? step<true>(active, activeBits, x)
                                         : step<false>(active, activeBits, x);
    }

    // With every band lane running, the state is taken as computed (lane 3 idles along).
    template <bool everyLane>
    Float4 step(Mask4 active, int activeBits, Float4 x) {
        const Float4 sNew = s + k * c;
        const Float4 cNew = c - k * sNew;
        s = everyLane ? sNew : select(active, sNew, s);
        c = everyLane ? cNew : select(active, cNew, c);
        const Float4 d = lines.readCubic(writeIndex, sNew * modDepth + baseDelay);
        const Float4 v = x + gain * d;
        lines.push(activeBits, v);
        const Int4 next = (writeIndex + 1) & (ModulatedAllpass::capacity - 1);
        writeIndex = everyLane ? next : select(active, next, writeIndex);
        return d - gain * v;
    }

    // step for each of `frames` samples, in place, with the same lanes running throughout
    // (runBits; all three, 7, as a rule), in two passes: the oscillators and where every
    // sample reads (findReadPoints, for several sections at once), then each section's reads and
    // writes (readRun). The samples of a pass do not wait on one another (the reads lie well
    // behind the writes), where a sample through the whole chain would wait on each section
    // in turn, and the sections' oscillators run side by side.
    template <int N>
    static void findReadPoints(ModulatedAllpassLanes* const (&sections)[N],
                               Lines::ReadPoint (*places)[maxRunFrames], int frames, int runBits) {
        if (runBits == allBandBits) {
            findReadPointsOf<N, true>(sections, places, frames, maskOfBits(allBandBits));
        } else {
            findReadPointsOf<N, false>(sections, places, frames, maskOfBits(runBits));
        }
    }
    void readRun(const Lines::ReadPoint* places, Float4* x, int frames, int runBits) {
        // The lanes have written in step since they were last cleared unless a band was muted
        // or stood still.
        if (runBits == allBandBits && lines.inStep()) {
            run<true>(places, x, frames, runBits);
        } else {
            run<false>(places, x, frames, runBits);
        }
    }

    // One sample of findReadPoints for a section of oscillator rate k, depth and base delay, from
    // the oscillator (sine, cosine) and the write index given, which the running lanes move
    // on: where the sample reads. As step, the lanes that do not run read too.
    template <bool everyLane>
    static Lines::ReadPoint readPointStep(Float4 k, Float4 depth, Float4 base, Mask4 running,
                                          Float4& sine, Float4& cosine, Int4& index) {
        const Float4 sNew = sine + k * cosine;
        const Float4 cNew = cosine - k * sNew;
        const Lines::ReadPoint place = Lines::readPoint(index, sNew * depth + base);
        const Int4 next = (index + 1) & (ModulatedAllpass::capacity - 1);
        sine = everyLane ? sNew : select(running, sNew, sine);
        cosine = everyLane ? cNew : select(running, cNew, cosine);
        index = everyLane ? next : select(running, next, index);
        return place;
    }

private:
    template <int N, bool everyLane>
    static void findReadPointsOf(ModulatedAllpassLanes* const (&sections)[N],
                                 Lines::ReadPoint (*places)[maxRunFrames], int frames,
                                 Mask4 running) {
        Float4 sine[N];
        Float4 cosine[N];
        Int4 index[N];
        for (int j = 0; j < N; ++j) {
            sine[j] = sections[j]->s;
            cosine[j] = sections[j]->c;
            index[j] = sections[j]->writeIndex;
        }
        for (int n = 0; n < frames; ++n) {
#pragma GCC unroll 8
            for (int j = 0; j < N; ++j) {
                const ModulatedAllpassLanes& section = *sections[j];
                places[j][n] =
                    readPointStep<everyLane>(section.k, section.modDepth, section.baseDelay,
                                             running, sine[j], cosine[j], index[j]);
            }
        }
        for (int j = 0; j < N; ++j) {
            sections[j]->s = sine[j];
            sections[j]->c = cosine[j];
            sections[j]->writeIndex = index[j];
        }
    }

    // inStep: every lane runs and writes at the same slot, so one slot and one check of the
    // copied head serve them all.
    template <bool inStep>
    void run(const Lines::ReadPoint* places, Float4* x, int frames, int runBits) {
        constexpr int mask = ModulatedAllpass::capacity - 1;
        const Float4 g = gain;
        int slot = lines.slot[0];
        for (int n = 0; n < frames; ++n) {
            const Float4 d = lines.readCubicAt(places[n]);
            const Float4 v = x[n] + g * d;
            if constexpr (inStep) {
                lines.writeAll(slot, v);
                slot = (slot + 1) & mask;
            } else {
                lines.push(runBits, v);
            }
            x[n] = d - g * v;
        }
        if constexpr (inStep) {
            lines.slot[0] = lines.slot[1] = lines.slot[2] = slot;
        }
    }
};
