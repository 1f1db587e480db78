#pragma once

#include "dsp/lanes/modulated_allpass_lanes.h"
#include "dsp/wide/cpu_features.h"
#include "dsp/wide/wide_target.h"

// Where a pair of sections (one of each chain, a below, b above) reads at one sample, as
// LaneLines::place gives it for each, laid out so that each of its halves loads into one
// 256-bit register.
struct PairReadPoints {
    alignas(32) Int4 first[2];
    Float4 t[2];
};

// ModulatedAllpassLanes::findReadPoints for four pairs of sections, pair p being sections[2p]
// (a) and sections[2p + 1] (b), the pairs side by side: the same bits. Returns bit p set
// where every read of pair p in the run lies 5 samples or more back in each running lane
// (readRunsWide's `far`).
inline constexpr int placedPairs = 4;
inline constexpr int placedSections = 2 * placedPairs;
VZ_WIDE int findReadPointsWide(ModulatedAllpassLanes* const (&sections)[placedSections],
                               PairReadPoints (*places)[ModulatedAllpassLanes::maxRunFrames],
                               int frames, int runBits);
// findReadPointsWide with the four pairs' oscillators in one round, where the 32 registers
// of AVX-512 hold them all (the same bits). Besides findReadPointsWide's bits, bit
// placedPairs + p is set where every read of pair p lies 9 samples or more back in each
// running lane (readChainsWider's eight samples at a time).
VZ_WIDER int findReadPointsWider(ModulatedAllpassLanes* const (&sections)[placedSections],
                                 PairReadPoints (*places)[ModulatedAllpassLanes::maxRunFrames],
                                 int frames, int runBits);

// ModulatedAllpassLanes::readRun for a pair of sections at once, one in each half of a
// 256-bit register, where cpuHasAvx2(): the same IEEE operations in the same order,
// so the same bits, in about half the instructions. x holds eight floats per sample, a's
// lanes and then b's. far: findReadPointsWide found every read of the run 5 or more samples
// back, so that no read waits on the three writes before it, which may then be stored four
// samples at a time.
VZ_WIDE void readRunsWide(ModulatedAllpassLanes& a, ModulatedAllpassLanes& b,
                          const PairReadPoints* places, float* x, int frames, int runBits,
                          bool far);

// readRunsWide for each pair of findReadPointsWide's sections in turn, the signal passing from
// each pair to the next (x as readRunsWide takes it); farBits: findReadPointsWide's answer.
VZ_WIDE void readChainsWide(ModulatedAllpassLanes* const (&sections)[placedSections],
                            const PairReadPoints (*places)[ModulatedAllpassLanes::maxRunFrames],
                            float* x, int frames, int runBits, int farBits);

// readChainsWide in 512-bit registers, each running lane of a pair eight samples of both
// sections to a register where the reads allow it (the same bits); farBits:
// findReadPointsWider's answer.
VZ_WIDER void readChainsWider(ModulatedAllpassLanes* const (&sections)[placedSections],
                              const PairReadPoints (*places)[ModulatedAllpassLanes::maxRunFrames],
                              float* x, int frames, int runBits, int farBits);

// ModulatedAllpassLanes::readRun for one section, two samples at a time in the halves of a
// 256-bit register wherever the later one's reads miss the earlier one's write (its delay
// lies at 3 or more in each running lane), else one at a time: the same bits.
VZ_WIDE void readRunPairedWide(ModulatedAllpassLanes& a,
                               const ModulatedAllpassLanes::Lines::ReadPoint* places, Float4* x,
                               int frames, int runBits);
