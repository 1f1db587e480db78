#pragma once

#include <cstdint>

#include "vst2/vst2_abi.h"

// This effect's own effVendorSpecific calls, which our tools send (index: the call's code).
namespace vendorcall {
// The monitoring switches: value bit 0 mono, bit 1 delta (both off: 0). Answers 1.
constexpr std::int32_t listen = vst2::fourCharCode('V', 'Z', 'l', 's');
constexpr std::intptr_t listenMono = 1;
constexpr std::intptr_t listenDelta = 2;
constexpr std::intptr_t listenBits = listenMono | listenDelta;
}   // namespace vendorcall
