// Renders the built-in material through the engine with the first two slot settings,
// writes the results as WAV files and prints what changed in the stereo image.
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/built_in_material.h"
#include "common/engine_render.h"
#include "common/stereo_analysis.h"
#include "state/factory_presets.h"

namespace {

bool writeWav(const std::filesystem::path& path, const StereoBuffer& audio) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(audio.sampleRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "vz-demo: cannot write %s: %s\n", path.string().c_str(), sf_strerror(nullptr));
        return false;
    }
    std::vector<float> interleaved(static_cast<size_t>(audio.frames()) * 2);
    for (int i = 0; i < audio.frames(); ++i) {
        interleaved[static_cast<size_t>(2 * i)] = audio.left[static_cast<size_t>(i)];
        interleaved[static_cast<size_t>(2 * i + 1)] = audio.right[static_cast<size_t>(i)];
    }
    const sf_count_t written = sf_writef_float(file, interleaved.data(), audio.frames());
    return sf_close(file) == 0 && written == audio.frames();
}

std::string narrow(const char16_t* text) {
    std::string s;
    for (; *text != 0; ++text) {
        s.push_back(static_cast<char>(*text));   // the preset names are plain ASCII
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : "demo/out";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "vz-demo: cannot create %s: %s\n", folder.string().c_str(), error.message().c_str());
        return 1;
    }

    const StereoBuffer input = builtInMaterial(10.0f, 48000.0f);
    if (!writeWav(folder / "input.wav", input)) {
        return 1;
    }
    std::printf("Built-in material: 10 s at 48 kHz (wide pad, mono bass line, noise bursts, anti-phase lead)\n");
    std::printf("written to %s\n\n", (folder / "input.wav").string().c_str());

    const struct {
        int preset;
        const char* file;
    } renders[] = {{0, "slot-a.wav"}, {1, "slot-b.wav"}};
    for (const auto& r : renders) {
        const FactoryPreset& preset = factoryPresets[r.preset];
        const EngineSettings settings = presetEngineSettings(preset);
        const auto start = std::chrono::steady_clock::now();
        const StereoBuffer output = renderThroughEngine(input, settings);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!writeWav(folder / r.file, output)) {
            return 1;
        }
        const StereoReport before = analyseStereo(input, settings.lowCrossoverHz, settings.highCrossoverHz);
        const StereoReport after = analyseStereo(output, settings.lowCrossoverHz, settings.highCrossoverHz);
        std::printf("\"%s\" -> %s  (%.0f x real time, bands split at %.0f / %.0f Hz)\n", narrow(preset.name).c_str(),
                    (folder / r.file).string().c_str(), 10.0 / seconds, static_cast<double>(settings.lowCrossoverHz),
                    static_cast<double>(settings.highCrossoverHz));
        std::printf("%s\n", formatComparison(before, after).c_str());
    }
    return 0;
}
