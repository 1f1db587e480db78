#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An audio file in memory: interleaved samples scaled to -1..1, with what is needed to
// write the result in the same form. `format` belongs to the platform's reader (a
// libsndfile format code on Linux, the WAV sample layout on Windows).
struct AudioFile {
    float sampleRate = 0.0f;
    int channels = 0;
    int format = 0;
    std::string formatName;
    std::vector<float> samples;

    std::int64_t frames() const {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }
};

// The longest input the tool renders (over six hours at 48 kHz): frame counts stay plain
// ints through the render, latency included.
constexpr std::int64_t maxAudioFileFrames = std::int64_t{1} << 30;

// False with `error` set when the file cannot be read or holds nothing this tool can use.
// The length a header states is not trusted: the samples are read as they come.
bool readAudioFile(const std::string& path, AudioFile& audio, std::string& error);

// Whether a stereo file of `frames` frames can be written in the layout of `like` (or
// 32-bit float); false with `error` saying why.
bool canWriteAudioFile(const AudioFile& like, std::int64_t frames, bool asFloat,
                       std::string& error);

// Writes stereo `audio` in the layout of `format` (or 32-bit float) to `path`, which is
// replaced. False with `error` set when the format cannot hold it or writing fails.
bool writeAudioFile(const std::string& path, const AudioFile& audio, bool asFloat,
                    std::string& error);

// Moves the finished temporary file over the output path in one step.
bool replaceFile(const std::string& from, const std::string& to, std::string& error);
