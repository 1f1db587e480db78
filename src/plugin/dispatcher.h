#pragma once

#include <cstdint>

#include "vst2/vst2_abi.h"

struct WidenerPlugin;

// Answers one host request for the instance (null after effClose). effClose deletes the
// instance and clears the descriptor's object and user fields.
std::intptr_t dispatch(vst2::AEffect* effect, WidenerPlugin* plugin, std::int32_t opcode, std::int32_t index,
                       std::intptr_t value, void* ptr, float opt);
