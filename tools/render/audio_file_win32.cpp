/*
 * Does the audio file work with Win32 calls: a whole file is loaded into memory and handed to the
 * RIFF decoder, or encoded in memory and written out in one call. Paths are widened for the
 * wide-character API, and failures return false with a text in error.
 */
#include <windows.h>

#include "platform/win32/wide_text.h"

#include "render/audio_file.h"
#include "render/riff_wave.h"

namespace {

// A missing input file, for example, gives "opening failed with error 2".
std::string lastError(const char* what) {
    return std::string(what) + " failed with error " + std::to_string(GetLastError());
}

}   // namespace

bool readAudioFile(const std::string& path, AudioFile& audio, std::string& error) {
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = lastError("opening");
        return false;
    }
    LARGE_INTEGER size{};
    std::vector<unsigned char> bytes;
    // Sizes from 2 GiB up are refused, so the length fits the DWORD that the single ReadFile below
    // takes.
    bool ok = GetFileSizeEx(file, &size) != 0 && size.QuadPart < (1ll << 31);
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file skips the read and is left to the decoder; a short read counts as a
        // failure.
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) != 0 &&
              read == bytes.size());
    }
    CloseHandle(file);
    if (!ok) {
        error = lastError("reading");
        return false;
    }
    return decodeRiffWave(bytes, audio, error);
}

bool writeAudioFile(const std::string& path, const AudioFile& audio, bool asFloat,
                    std::string& error) {
    // Encoding comes before CREATE_ALWAYS, which empties an existing file as soon as it is opened.
    const std::vector<unsigned char> bytes =
        encodeRiffWave(audio, asFloat ? riffFloatFormat | 32 : audio.format);
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = lastError("creating");
        return false;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
        written == bytes.size();
    // Closed in a statement of its own, so that a failed write does not skip it.
    const bool closed = CloseHandle(file) != 0;
    if (!ok || !closed) {
        error = lastError("writing");
        return false;
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    // Without the flag an existing target would make the move fail. Copying is not allowed for, so
    // both paths must be on one volume.
    if (MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        error = lastError("renaming");
        return false;
    }
    return true;
}
