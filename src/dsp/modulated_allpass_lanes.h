#pragma once

#include "float4.h"
#include "lane_lines.h"
#include "modulated_allpass.h"

// One ModulatedAllpass per band lane, computing what ModulatedAllpass::process computes.
struct ModulatedAllpassLanes {
    using Lines = LaneLines<ModulatedAllpass::capacity>;
    // The longest run processRun takes.
    static constexpr int maxRunFrames = 64;

    Lines lines;
    Int4 writeIndex{};
    Float4 baseDelay = splat(4.0f);
    Float4 modDepth{};
    Float4 gain{};
    Float4 k{};   // the oscillator, as QuadratureLfo
    Float4 s{};
    Float4 c = splat(1.0f);

    // Settings and state of one lane, taken from a plain line.
    void copyLane(int lane, const ModulatedAllpass& from) {
        lines.load(lane, from.buffer.data(), from.writeIndex);
        writeIndex[lane] = from.writeIndex;
        baseDelay[lane] = from.baseDelay;
        modDepth[lane] = from.modDepth;
        gain[lane] = from.gain;
        k[lane] = from.lfo.k;
        s[lane] = from.lfo.s;
        c[lane] = from.lfo.c;
    }

    // Only the lanes in `active` (mask and the same lanes as bits) move on.
    Float4 process(Mask4 active, int activeBits, Float4 x) {
        return activeBits == 7 ? step<true>(active, activeBits, x)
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

    // step<true> for each of `frames` samples, in place, every band lane running. The state
    // stays in registers for the run, and the samples do not wait on one another (the reads
    // lie well behind the writes), so a run keeps the pipes busy where a sample through the
    // whole chain would wait on each section in turn.
    void processRun(Float4* x, int frames) {
        Lines::Place places[maxRunFrames];
        ModulatedAllpassLanes* self[1] = {this};
        placeRuns(self, &places, frames);
        readRun(places, x, frames);
    }

    // processRun in two passes, for several sections at once. First the oscillators and
    // where every sample of the run reads, which need no line: the sections' oscillators then
    // run side by side, where one alone would make each sample wait on the one before.
    template <int N>
    static void placeRuns(ModulatedAllpassLanes* const (&sections)[N],
                          Lines::Place (*places)[maxRunFrames], int frames) {
        constexpr int mask = ModulatedAllpass::capacity - 1;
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
                sine[j] = sine[j] + section.k * cosine[j];
                cosine[j] = cosine[j] - section.k * sine[j];
                places[j][n] =
                    Lines::place(index[j], sine[j] * section.modDepth + section.baseDelay);
                index[j] = (index[j] + 1) & mask;
            }
        }
        for (int j = 0; j < N; ++j) {
            sections[j]->s = sine[j];
            sections[j]->c = cosine[j];
            sections[j]->writeIndex = index[j];
        }
    }
    // Then, section by section, the reads at those places and the writes.
    void readRun(const Lines::Place* places, Float4* x, int frames) {
        // The lanes have written in step since they were last cleared unless a band was muted.
        if (lines.inStep()) {
            run<true>(places, x, frames);
        } else {
            run<false>(places, x, frames);
        }
    }

    // step<false> for each of `frames` samples, in place, with the same lanes running.
    void processRun(Mask4 active, int activeBits, Float4* x, int frames) {
        for (int n = 0; n < frames; ++n) {
            x[n] = step<false>(active, activeBits, x[n]);
        }
    }

private:
    // inStep: the three lanes write at the same slot, so one slot and one check of the
    // copied head serve them all.
    template <bool inStep>
    void run(const Lines::Place* places, Float4* x, int frames) {
        constexpr int mask = ModulatedAllpass::capacity - 1;
        const Float4 g = gain;
        int slot0 = lines.slot[0];
        int slot1 = lines.slot[1];
        int slot2 = lines.slot[2];
        for (int n = 0; n < frames; ++n) {
            const Float4 d = lines.readCubicAt(places[n]);
            const Float4 v = x[n] + g * d;
            if constexpr (inStep) {
                lines.writeAll(slot0, v);
                slot0 = (slot0 + 1) & mask;
            } else {
                lines.write(0, slot0, v[0]);
                lines.write(1, slot1, v[1]);
                lines.write(2, slot2, v[2]);
                slot0 = (slot0 + 1) & mask;
                slot1 = (slot1 + 1) & mask;
                slot2 = (slot2 + 1) & mask;
            }
            x[n] = d - g * v;
        }
        lines.slot[0] = slot0;
        lines.slot[1] = inStep ? slot0 : slot1;
        lines.slot[2] = inStep ? slot0 : slot2;
    }
};
