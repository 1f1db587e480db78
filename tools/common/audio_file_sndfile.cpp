/*
 * Reads and writes audio files through libsndfile, and renames a finished file over its target.
 * Reading fills an AudioFile with interleaved floats and keeps the library's own format code,
 * which the writing side hands back so that the result has the same layout. writeAudioFile repeats
 * the check that canWriteAudioFile offers to callers beforehand. Failures come back as false with
 * the reason in `error`.
 */
#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/audio_file.h"

namespace {

// What a failed write or close says: the system's reason (a full disk, the file size
// limit) when it gave one.
std::string writeFailure(sf_count_t written, sf_count_t frames, int systemError) {
    std::string text = "wrote " + std::to_string(written) + " of " + std::to_string(frames) + " frames";
    // errno 0 means no reason is known, and the text ends after the counts. Otherwise it reads
    // like "wrote 1000 of 4800 frames (No space left on device)".
    if (systemError != 0) {
        text += " (" + std::string(std::strerror(systemError)) + ")";
    }
    return text;
}

// The output has two channels whatever `like` has. For float, the mask keeps the container and
// drops the sample type, so a 16-bit WAV becomes a float WAV.
SF_INFO outputInfo(const AudioFile& like, bool asFloat) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(like.sampleRate);
    info.channels = 2;
    info.format = asFloat ? (like.format & SF_FORMAT_TYPEMASK) | SF_FORMAT_FLOAT : like.format;
    return info;
}

}   // namespace

bool readAudioFile(const std::string& path, AudioFile& audio, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // There is no handle to ask after a failed open; a null one gives the reason of that open.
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
    // Format names come from the library, not from an open file, hence the null handle. A code it
    // does not know leaves the name null, shown as "?" below.
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major);
    SF_FORMAT_INFO subtype{};
    subtype.format = info.format & SF_FORMAT_SUBMASK;
    sf_command(nullptr, SFC_GET_FORMAT_INFO, &subtype, sizeof subtype);
    audio.sampleRate = static_cast<float>(info.samplerate);
    audio.channels = info.channels;
    audio.format = info.format;
    audio.formatName = std::string(major.name != nullptr ? major.name : "?") + ", " +
                       (subtype.name != nullptr ? subtype.name : "?");
    // Piece by piece, the memory following the samples: a stream may not know its length
    // (FLAC says 0), and a header may claim any length at all.
    const bool lengthKnown = info.frames > 0 && info.frames < SF_COUNT_MAX;
    constexpr sf_count_t pieceFrames = 1 << 16;
    const std::size_t channels = static_cast<std::size_t>(info.channels);
    audio.samples.clear();
    sf_count_t read = 0;
    for (;;) {
        // Makes room for one whole piece behind the samples read so far. The buffer may move here,
        // so its address is taken again for every read. A mono file of 100000 frames takes two
        // passes: 65536 frames, then 34464, which is short and ends the loop.
        audio.samples.resize(static_cast<std::size_t>(read + pieceFrames) * channels);
        const sf_count_t got =
            sf_readf_float(file, audio.samples.data() + static_cast<std::size_t>(read) * channels,
                           pieceFrames);
        read += got > 0 ? got : 0;
        // A short piece is the end of the stream or an error; sf_error tells them apart below. A
        // file of exactly maxAudioFileFrames still passes, as its next read returns nothing.
        if (got < pieceFrames || read > maxAudioFileFrames) {
            break;
        }
    }
    // Cuts off the part of the last piece that was not filled.
    audio.samples.resize(static_cast<std::size_t>(read) * channels);
    audio.samples.shrink_to_fit();
    // Must be asked before sf_close, which frees the handle.
    const int status = sf_error(file);
    sf_close(file);
    if (read > maxAudioFileFrames) {
        audio.samples.clear();
        error = "longer than " + std::to_string(maxAudioFileFrames) + " frames";
        return false;
    }
    // When the header gives a usable length, the count has to match it, so a truncated file fails
    // even if the library reports no error.
    if (status != SF_ERR_NO_ERROR || (lengthKnown && read != info.frames)) {
        error = "read " + std::to_string(read) + " of " +
                (lengthKnown ? std::to_string(info.frames) : std::string("an unknown number of")) +
                " frames";
        return false;
    }
    return true;
}

// The format alone decides here; the frame count plays no part.
bool canWriteAudioFile(const AudioFile& like, std::int64_t, bool asFloat, std::string& error) {
    SF_INFO info = outputInfo(like, asFloat);
    if (sf_format_check(&info) == 0) {
        error = asFloat ? "this file type cannot hold 32-bit float samples"
                        : "this file type (" + like.formatName + ") cannot be written in stereo";
        return false;
    }
    return true;
}

// `audio` must hold two interleaved channels: outputInfo declares two, so sf_writef_float takes
// two floats a frame from the buffer.
bool writeAudioFile(const std::string& path, const AudioFile& audio, bool asFloat,
                    std::string& error) {
    // Checked before sf_open, which would already have emptied an existing file at `path`.
    if (!canWriteAudioFile(audio, audio.frames(), asFloat, error)) {
        return false;
    }
    SF_INFO info = outputInfo(audio, asFloat);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        error = sf_strerror(nullptr);
        return false;
    }
    // Integer formats clip instead of wrapping; float files carry only the samples.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const sf_count_t frames = audio.frames();
    // Cleared so that a value left by an earlier call is not reported as the reason.
    errno = 0;
    const sf_count_t written = sf_writef_float(file, audio.samples.data(), frames);
    int systemError = errno;
    // Closing may still write, so its result counts too. The errno of the write was copied first
    // and wins over the one from closing. It only words the message: success depends on the frame
    // count and the close.
    const int closed = sf_close(file);
    if (systemError == 0) {
        systemError = errno;
    }
    if (written != frames || closed != 0) {
        error = writeFailure(written, frames, systemError);
        return false;
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
