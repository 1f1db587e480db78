#pragma once

#include "modulated_allpass_lanes.h"
#include "wide_lanes.h"

// ModulatedAllpassLanes::readRun for two sections at once, one in each half of a 256-bit
// register, where wideLanesAvailable(): the same IEEE operations in the same order, so the
// same bits, in about half the instructions.
__attribute__((target("avx2"))) void readRunsWide(
    ModulatedAllpassLanes& a, ModulatedAllpassLanes& b,
    const ModulatedAllpassLanes::Lines::Place* placesA,
    const ModulatedAllpassLanes::Lines::Place* placesB, Float4* xa, Float4* xb, int frames,
    int runBits);

// ModulatedAllpassLanes::placeRuns for eight sections, sections 0 and 1, 2 and 3, ... in the
// halves of 256-bit registers, the four pairs side by side: the same bits.
inline constexpr int placedSections = 8;
__attribute__((target("avx2"))) void placeRunsWide(
    ModulatedAllpassLanes* const (&sections)[placedSections],
    ModulatedAllpassLanes::Lines::Place (*places)[ModulatedAllpassLanes::maxRunFrames],
    int frames, int runBits);

// ModulatedAllpassLanes::readRun for one section, two samples at a time in the halves of a
// 256-bit register wherever the later one's reads miss the earlier one's write (its delay
// lies at 3 or more in each running lane), else one at a time: the same bits.
__attribute__((target("avx2"))) void readRunPaired(
    ModulatedAllpassLanes& a, const ModulatedAllpassLanes::Lines::Place* places, Float4* x,
    int frames, int runBits);
