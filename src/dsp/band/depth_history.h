#pragma once

#include <bit>
#include <cstdint>

#include "dsp/band/band_constants.h"
#include "dsp/band/depth_stage.h"

// What the depth stage's lane and 256-bit forms share of its history lines: the layout of
// the packed depth reads and the sample into both lines.

namespace depthTaps {

// The depth reads, twelve per history line, packed as packThree packs them: packed lane j
// reads tap leftTap[j] (rightTap[j]) of band tapBand[j]. Some taps read at tap delay minus
// the modulation, the others plus; the packed form adds the negated modulation, which is
// the same IEEE operation, so the delays keep their bits.
inline constexpr int leftTap[12] = {0, 0, 0, 2, 2, 2, 5, 5, 5, 7, 7, 7};
inline constexpr int rightTap[12] = {4, 4, 4, 6, 6, 6, 1, 1, 1, 3, 3, 3};
inline constexpr int tapBand[12] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
inline constexpr std::int32_t minus = std::bit_cast<std::int32_t>(0x80000000u);
// Sign bits for the modulation of each packed read: taps 2 and 7 on the left and 4 and 1 on
// the right subtract it.
inline constexpr Mask4 leftSigns[3] = {{0, 0, 0, minus}, {minus, minus, 0, 0}, {0, minus, minus, minus}};
inline constexpr Mask4 rightSigns[3] = {{minus, minus, minus, 0}, {0, 0, minus, minus}, {minus, 0, 0, 0}};

}   // namespace depthTaps

// The reflections' filters and mix for vectors of any width: the lanes of one side (Float4),
// or the left and right sides side by side in a 256-bit register. Always inlined, so a
// 256-bit value never passes through a call built for narrower registers.
namespace depthMix {

// OnePole::process's step.
template <typename V>
inline __attribute__((always_inline)) V filtered(const V& state, const V& x,
                                                 const V& coefficient) {
    return state + (x - state) * coefficient;
}
// The dry sample and the early and crossed reflections at a depth.
template <typename V>
inline __attribute__((always_inline)) V mixed(const V& dry, const V& depth, const V& early,
                                              const V& cross) {
    return (1.0f - bandVoicing.depthDryLoss * depth) * dry +
           bandVoicing.depthWetGain * depth * (early + cross);
}

}   // namespace depthMix

inline __attribute__((always_inline)) void DepthStage::sides(const BandSample& step, Float4 width,
                                                             Reflection& r) {
    // 8, 9. Width, left/right.
    const Float4 side = step.side * width;
    r.left = (step.mid + side) * invSqrt2;
    r.right = (step.mid - side) * invSqrt2;
}

inline __attribute__((always_inline)) void DepthStage::sides(const BandSample& step,
                                                             Reflection& r) {
    sides(step, step.width, r);
}

inline __attribute__((always_inline)) void DepthStage::intoHistory(const BandSample& step,
                                                                   int& slotLeft, int& slotRight,
                                                                   Reflection& r) {
    sides(step, r);
    historyLeft.writeAll(slotLeft, r.left);
    historyRight.writeAll(slotRight, r.right);
    slotLeft = (slotLeft + 1) & (bandHistoryCapacity - 1);
    slotRight = (slotRight + 1) & (bandHistoryCapacity - 1);
}
