/*
 * Reads and writes audio files through libsndfile, with samples held as interleaved floats, and
 * moves a finished file over another. The format code stored by a read is what a later write uses
 * to pick the file type and, unless float is asked for, the sample encoding. Failures come back as
 * false with a text in error.
 */
#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "render/audio_file.h"

bool readAudioFile(const std::string& path, AudioFile& audio, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // No handle exists after a failed open, so the reason is asked for with a null one.
        error = sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.channels > 2) {
        sf_close(file);
        error = std::to_string(info.channels) + " channels (only mono and stereo are rendered)";
        return false;
    }
    SF_FORMAT_INFO major{};
    major.format = info.format & SF_FORMAT_TYPEMASK;
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major);
    SF_FORMAT_INFO subtype{};
    subtype.format = info.format & SF_FORMAT_SUBMASK;
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &subtype, sizeof subtype);
    audio.sampleRate = static_cast<float>(info.samplerate);
    audio.channels = info.channels;
    audio.format = info.format;
    audio.formatName = std::string(major.name != nullptr ? major.name : "?") + ", " +
                       (subtype.name != nullptr ? subtype.name : "?");
    audio.samples.assign(
        static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels), 0.0f);
    // The call counts frames, not samples: 1000 stereo frames fill 2000 floats, which is the size
    // assigned above.
    const sf_count_t read = sf_readf_float(file, audio.samples.data(), info.frames);
    // The error state belongs to the handle, so it is fetched before sf_close releases it.
    const int status = sf_error(file);
    sf_close(file);
    if (read != info.frames || status != SF_ERR_NO_ERROR) {
        error = "read " + std::to_string(read) + " of " + std::to_string(info.frames) + " frames";
        return false;
    }
    return true;
}

bool writeAudioFile(const std::string& path, const AudioFile& audio, bool asFloat,
                    std::string& error) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(audio.sampleRate);
    // The output has two channels whatever audio.channels says, so samples must hold a left and
    // right value for each frame.
    info.channels = 2;
    // Float output keeps the container and swaps the encoding: 16-bit PCM in WAV becomes 32-bit
    // float in WAV.
    info.format = asFloat ? (audio.format & SF_FORMAT_TYPEMASK) | SF_FORMAT_FLOAT : audio.format;
    if (sf_format_check(&info) == 0) {
        error = "this file type cannot hold 32-bit float samples";
        return false;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        error = sf_strerror(nullptr);
        return false;
    }
    // Integer formats clip instead of wrapping; float files carry only the samples.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const sf_count_t frames = audio.frames();
    const sf_count_t written = sf_writef_float(file, audio.samples.data(), frames);
    // Closing can still write buffered data and the header, so its result counts as much as the
    // number of frames written.
    const int closed = sf_close(file);
    if (written != frames || closed != 0) {
        error = "wrote " + std::to_string(written) + " of " + std::to_string(frames) + " frames";
        return false;
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    // On POSIX systems rename replaces an existing target in one step, but fails when the two
    // paths are on different file systems.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
