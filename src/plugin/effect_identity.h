#pragma once

#include <cstdint>

#include "vst2/vst2_abi.h"

// The fixed texts and numbers the host sees.
inline constexpr char effectName[] = "VevovuZezarod";
inline constexpr char effectVersionText[] = "3.1.0";
inline constexpr char vendorName[] = "Velora Audio";
inline constexpr char productName[] = "Velora Zuvuzed";
inline constexpr char unknownProgramName[] = "Velora Preset";
constexpr std::int32_t effectUniqueId = vst2::fourCharCode('V', 'W', 'I', 'D');
constexpr std::int32_t effectVersion = 3100;
constexpr std::int32_t effectProgramCount = 32;
constexpr std::int32_t effectInputCount = 2;
constexpr std::int32_t effectOutputCount = 2;

// Both builds have the console: the Win32 window and the X11 window.
constexpr bool effectHasEditor = true;
constexpr std::int32_t effectFlags = (effectHasEditor ? vst2::effFlagsHasEditor : 0) |
                                     vst2::effFlagsCanReplacing | vst2::effFlagsProgramChunks;
