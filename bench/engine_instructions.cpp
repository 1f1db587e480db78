// Instructions per stereo sample of the engine's block path, counted by callgrind: a steadier
// figure than the timings on a shared machine, and the one to compare before and after a
// change. `bench/count-instructions` runs this under callgrind, which counts only inside
// countedBlocks; the warm-up blocks before it settle the smoothed values and the glides.
//
//   vz_engine_instructions CASE [BLOCKS]
//   CASE: transparent, wide-silk, every-stage, bypass (from the start), bypass-later (after
//   two seconds with every stage active, the meter's output banks holding the wet history),
//   controls-gliding (every stage active, the smoothed controls' targets flipped every block,
//   so the bands, the sub-bass blend and the output glide through every sample)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/engine/spatial_engine.h"
#include "platform/denormal_mode.h"
#include "state/factory_presets.h"
#include "support/reference_settings.h"
#include "support/signal.h"

namespace {

constexpr int blockFrames = 512;
constexpr int warmUpBlocks = 20;

// White noise at -6 dBFS, as the benchmarks feed the engine.
std::vector<float> noise(std::uint32_t seed) {
    testsig::Noise source{seed};
    std::vector<float> x(blockFrames);
    for (float& v : x) {
        v = source.next() * 0.5f;
    }
    return x;
}

// New targets for every smoothed control, one way or the other.
void flipControls(SpatialControls& c, bool up) {
    for (BandControls& band : c.bands) {
        band.width = up ? 1.9f : 1.5f;
        band.depth = up ? 0.6f : 0.4f;
        band.spread = up ? 0.7f : 0.5f;
        band.gravity = up ? 0.2f : -0.2f;
    }
    c.subMono.enabled = up ? 1 : 0;
    c.output.dryWet = up ? 1.0f : 0.8f;
    c.output.masterDb = up ? 1.0f : -1.0f;
}

__attribute__((noinline)) void countedBlocks(SpatialEngine& engine, const std::vector<float>& left,
                                             const std::vector<float>& right,
                                             std::vector<float>& outL, std::vector<float>& outR,
                                             int blocks, bool glide) {
    for (int b = 0; b < blocks; ++b) {
        if (glide) {
            flipControls(engine.controls, b % 2 == 0);
        }
        engine.processBlock(left.data(), right.data(), outL.data(), outR.data(), blockFrames);
    }
}

}   // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s transparent|wide-silk|every-stage|bypass|bypass-later|"
                     "controls-gliding [BLOCKS]\n",
                     argv[0]);
        return 2;
    }
    const char* name = argv[1];
    EngineSettings settings;
    bool bypass = false;
    if (std::strcmp(name, "transparent") == 0) {
        settings = presetEngineSettings(factoryPresets[0]);
    } else if (std::strcmp(name, "wide-silk") == 0) {
        settings = presetEngineSettings(factoryPresets[1]);
    } else if (std::strcmp(name, "every-stage") == 0 || std::strcmp(name, "bypass") == 0 ||
               std::strcmp(name, "bypass-later") == 0 || std::strcmp(name, "controls-gliding") == 0) {
        settings = everyStageActive();
        bypass = name[0] == 'b';
    } else {
        std::fprintf(stderr, "unknown case: %s\n", name);
        return 2;
    }
    const int blocks = argc > 2 ? std::atoi(argv[2]) : 200;

    auto engine = std::make_unique<SpatialEngine>();
    engine->prepare(48000.0f);
    engine->applySettings(settings);
    const std::vector<float> left = noise(1), right = noise(2);
    std::vector<float> outL(blockFrames), outR(blockFrames);
    const ScopedFlushDenormals flush;
    if (std::strcmp(name, "bypass-later") == 0) {
        for (int b = 0; b < 2 * 48000 / blockFrames; ++b) {
            engine->processBlock(left.data(), right.data(), outL.data(), outR.data(), blockFrames);
        }
    }
    engine->controls.output.bypass = bypass ? 1 : 0;
    const bool glide = std::strcmp(name, "controls-gliding") == 0;
    countedBlocks(*engine, left, right, outL, outR, 0, glide);   // resolved before counting starts
    for (int b = 0; b < warmUpBlocks; ++b) {
        engine->processBlock(left.data(), right.data(), outL.data(), outR.data(), blockFrames);
    }
    countedBlocks(*engine, left, right, outL, outR, blocks, glide);
    std::printf("%s %d %d\n", name, blocks, blockFrames);
    return 0;
}
