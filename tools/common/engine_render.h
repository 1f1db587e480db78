#pragma once

#include <functional>

#include "common/built_in_material.h"
#include "dsp/engine_settings.h"

struct SpatialEngine;

// Renders a buffer through a freshly prepared engine with the given settings, with the
// processor's denormal mode set as the plug-in's audio frame sets it. `everyBlock`, when
// given, runs before each block of `blockFrames` (for automation).
StereoBuffer renderThroughEngine(const StereoBuffer& in, const EngineSettings& settings, int blockFrames = 512,
                                 const std::function<void(SpatialEngine&, int block)>& everyBlock = {});
