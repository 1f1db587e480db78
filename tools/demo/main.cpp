// The demo's two helpers around vevovu-render:
//   vz-demo material FILE   writes the built-in material (10 s at 48 kHz) as a float WAV
//   vz-demo compare A B     exits 0 when the two files hold the same samples bit for bit
// tools/demo/run-demo renders the material through both builds of the plug-in in between.
#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/built_in_material.h"

namespace {

bool writeMaterial(const char* path) {
    const StereoBuffer audio = builtInMaterial(10.0f, 48000.0f);
    SF_INFO info{};
    info.samplerate = static_cast<int>(audio.sampleRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "vz-demo: cannot write %s: %s\n", path, sf_strerror(nullptr));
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

bool readSamples(const char* path, SF_INFO& info, std::vector<float>& samples) {
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "vz-demo: cannot read %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    samples.resize(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return read == info.frames;
}

// Compares the float bits, so -0 and 0 or two different NaNs count as different.
int compare(const char* a, const char* b) {
    SF_INFO infoA{}, infoB{};
    std::vector<float> samplesA, samplesB;
    if (!readSamples(a, infoA, samplesA) || !readSamples(b, infoB, samplesB)) {
        return 1;
    }
    if (infoA.samplerate != infoB.samplerate || infoA.channels != infoB.channels ||
        samplesA.size() != samplesB.size()) {
        std::printf("DIFFERENT: %s and %s differ in rate, channels or length\n", a, b);
        return 1;
    }
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < samplesA.size(); ++i) {
        if (std::memcmp(&samplesA[i], &samplesB[i], sizeof(float)) != 0) {
            first = differing++ == 0 ? i : first;
        }
    }
    if (differing != 0) {
        std::printf("DIFFERENT: %zu of %zu samples differ, the first at frame %zu\n", differing,
                    samplesA.size(), first / static_cast<std::size_t>(infoA.channels));
        return 1;
    }
    std::printf("identical bit for bit: %zu samples\n", samplesA.size());
    return 0;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "material") == 0) {
        return writeMaterial(argv[2]) ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0) {
        return compare(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: vz-demo material FILE | vz-demo compare A B\n");
    return 2;
}
