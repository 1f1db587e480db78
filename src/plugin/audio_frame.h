#pragma once

#include <cstdint>

struct WidenerPlugin;

// The host's audio callback around the engine: checks the channel pointers, holds the
// handshake count while the block runs, and outputs silence while the engine is rebuilt.
void processReplacingFrame(WidenerPlugin* plugin, float** inputs, float** outputs, std::int32_t sampleFrames);

// Copies inputs to outputs, or writes silence without input; in-place buffers stay as they are.
void passThrough(float** inputs, float** outputs, std::int32_t numInputs, std::int32_t numOutputs,
                 std::int32_t sampleFrames);
