/*
 * Drives a new engine over the whole input, block by block, and returns output of the same length
 * and rate. The lane flags are set once, before the first block; the callback may change the
 * engine between blocks.
 */
#include "engine-check/engine_render.h"

#include <memory>

#include "dsp/engine/spatial_engine.h"
#include "dsp/wide/cpu_features.h"
#include "platform/denormal_mode.h"

StereoBuffer renderThroughEngine(const StereoBuffer& in, const EngineSettings& settings, int blockFrames,
                                 const std::function<void(SpatialEngine&, int block)>& everyBlock,
                                 EnginePath path) {
    auto engine = std::make_unique<SpatialEngine>();
    engine->prepare(in.sampleRate);
    engine->applySettings(settings);
    const bool wider = path == EnginePath::block512;
    // block512 sets both flags, so with AVX2 but no AVX-512 it runs as block256 does; block128
    // leaves both off.
    engine->bandLanes.useWide = (path == EnginePath::block256 || wider) && cpuHasAvx2();
    engine->bandLanes.useWider = wider && cpuHasAvx512();

    StereoBuffer out;
    out.sampleRate = in.sampleRate;
    out.left.resize(in.left.size());
    out.right.resize(in.right.size());
    const ScopedFlushDenormals flush;
    for (int start = 0, block = 0; start < in.frames(); start += blockFrames, ++block) {
        if (everyBlock) {
            everyBlock(*engine, block);
        }
        // The last block may be short: 1000 frames in blocks of 512 give 512 and 488. blockFrames
        // must be positive, or start never reaches the end.
        const int end = start + blockFrames < in.frames() ? start + blockFrames : in.frames();
        if (path != EnginePath::perSample) {
            const size_t k = static_cast<size_t>(start);
            engine->processBlock(&in.left[k], &in.right[k], &out.left[k], &out.right[k], end - start);
            continue;
        }
        for (int i = start; i < end; ++i) {
            const size_t k = static_cast<size_t>(i);
            engine->processSample(in.left[k], in.right[k], out.left[k], out.right[k]);
        }
    }
    return out;
}
