// Renders fixed material through the engine with several settings and writes every output
// sample, followed by meter readings, as raw 32-bit floats. The Windows build must write
// the same bytes as the Linux build: both compilers and C runtimes, one engine.
#include <cstdio>
#include <vector>

#include "common/built_in_material.h"
#include "dsp/engine/spatial_engine.h"
#include "engine-check/engine_render.h"
#include "state/factory_presets.h"
#include "support/reference_settings.h"

namespace {

void append(std::vector<float>& out, const StereoBuffer& b) {
    for (int i = 0; i < b.frames(); ++i) {
        out.push_back(b.left[static_cast<size_t>(i)]);
        out.push_back(b.right[static_cast<size_t>(i)]);
    }
}

// Moves parameters the way automation does and records what the editor would read.
void automate(SpatialEngine& e, int block, std::vector<float>& readings) {
    const float v = static_cast<float>(block % 37) / 36.0f;
    BandControls& band = e.controls.bands[static_cast<size_t>(block % 3)];
    band.width = 2.0f * v;
    band.depth = 1.0f - v;
    band.spread = v;
    band.gravity = v - 0.5f;
    band.mute = block % 41 == 40 ? 1 : 0;
    e.controls.bands[1].solo = block % 53 > 45 ? 1 : 0;
    e.setCrossover(100.0f + 900.0f * v, 2000.0f + 8000.0f * v);
    e.controls.subMono.setFrequency(40.0f + 200.0f * v);
    e.controls.subMono.enabled = block % 5 != 0 ? 1 : 0;
    e.controls.output.dryWet = 0.5f + 0.5f * v;
    e.controls.output.masterDb = 6.0f * v - 3.0f;
    e.controls.output.bypass = block % 61 == 60 ? 1 : 0;
    if (block % 4 == 0) {
        e.meter.animate();
    }
    readings.insert(readings.end(), {e.meter.correlation, e.meter.peakLeft, e.meter.peakRight,
                                     static_cast<float>(e.meter.freshStarts.load()),
                                     e.meter.inputLevel[static_cast<size_t>(block % 32)],
                                     e.meter.outputLevel[static_cast<size_t>(block % 32)]});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vz-engine-check OUTFILE\n");
        return 2;
    }
    const StereoBuffer material = builtInMaterial(3.0f, 48000.0f);
    std::vector<float> out;
    // Every form the engine has: the plug-in runs the block path, 128-, 256- or 512-bit.
    for (const EnginePath path : {EnginePath::perSample, EnginePath::block128, EnginePath::block256,
                                  EnginePath::block512}) {
        append(out, renderThroughEngine(material, presetEngineSettings(factoryPresets[0]), 512, {}, path));
        append(out, renderThroughEngine(material, presetEngineSettings(factoryPresets[1]), 512, {}, path));
        append(out, renderThroughEngine(material, everyStageActive(), 512, {}, path));
        append(out, renderThroughEngine(builtInMaterial(1.0f, 44100.0f), presetEngineSettings(factoryPresets[5]), 512,
                                        {}, path));
        std::vector<float> readings;
        append(out, renderThroughEngine(material, everyStageActive(), 256,
                                        [&readings](SpatialEngine& e, int block) { automate(e, block, readings); },
                                        path));
        out.insert(out.end(), readings.begin(), readings.end());
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "vz-engine-check: cannot write %s\n", argv[1]);
        return 1;
    }
    const size_t written = std::fwrite(out.data(), sizeof(float), out.size(), f);
    const bool ok = std::fclose(f) == 0 && written == out.size();
    std::printf("vz-engine-check: %zu values written to %s\n", out.size(), argv[1]);
    return ok ? 0 : 1;
}
