#pragma once

#include <functional>

#include "common/built_in_material.h"
#include "dsp/engine/engine_settings.h"

struct SpatialEngine;

// Which of the engine's forms renders: one sample at a time, or the plug-in's block path with
// its 128-bit lanes or, where the processor has AVX2, its 256-bit ones (else the 128-bit), or
// where it has AVX-512 too, its 512-bit ones (else the widest it has).
enum class EnginePath { perSample, block128, block256, block512 };

// Renders a buffer through a freshly prepared engine with the given settings, with the
// processor's denormal mode set as the plug-in's audio frame sets it. `everyBlock`, when
// given, runs before each block of `blockFrames` (for automation).
StereoBuffer renderThroughEngine(const StereoBuffer& in, const EngineSettings& settings, int blockFrames = 512,
                                 const std::function<void(SpatialEngine&, int block)>& everyBlock = {},
                                 EnginePath path = EnginePath::perSample);
