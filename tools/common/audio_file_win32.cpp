/*
 * Reads and writes WAV files with Win32 calls, each file passing through memory as a whole. The
 * RIFF layout is left to decodeRiffWave and encodeRiffWave; the code here handles opening, size
 * limits, transfer and error texts. Each error code is saved before the next system call can
 * replace it.
 */
#include <windows.h>

#include "platform/wide_text.h"

#include "common/audio_file.h"
#include "common/riff_wave.h"

namespace {

// The system's reason, read at once: a later call may overwrite it (creating over an
// existing file leaves ERROR_ALREADY_EXISTS behind even when it succeeds).
std::string failure(const char* what, DWORD code) {
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) {
        return std::string(what) + " failed: the disk is full";
    }
    if (code == ERROR_SUCCESS) {
        return std::string(what) + " failed (the system gave no reason)";
    }
    return std::string(what) + " failed with error " + std::to_string(code);
}

// The bytes of a sample in the layout of `format`.
std::int64_t sampleBytes(int format) { return (format & 0xff) / 8; }

}   // namespace

bool readAudioFile(const std::string& path, AudioFile& audio, std::string& error) {
    // Other readers may have the file open, but opening fails while another handle can write to
    // it.
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = failure("opening", GetLastError());
        return false;
    }
    LARGE_INTEGER size{};
    std::vector<unsigned char> bytes;
    // Below 2 GiB the size fits the DWORD count of a single ReadFile.
    bool ok = GetFileSizeEx(file, &size) != 0 && size.QuadPart < (1ll << 31);
    DWORD code = ok ? 0 : GetLastError();
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file has nothing to read and goes on to the decoder, which rejects it as not
        // being RIFF WAVE.
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) != 0 &&
              read == bytes.size());
        code = ok ? 0 : GetLastError();
    }
    CloseHandle(file);
    if (!ok) {
        // An oversized file is not a system error, so the size is tested before the code. If the
        // size query itself failed, `size` is still zero and the code is reported.
        error = size.QuadPart >= (1ll << 31) ? "a WAV file of 2 GiB or more" : failure("reading", code);
        return false;
    }
    return decodeRiffWave(bytes, audio, error);
}

bool canWriteAudioFile(const AudioFile& like, std::int64_t frames, bool asFloat,
                       std::string& error) {
    // The RIFF sizes are 32-bit.
    const std::int64_t dataBytes = frames * 2 * sampleBytes(asFloat ? riffFloatFormat | 32 : like.format);
    // 44 is the length of the header that encodeRiffWave writes. Stereo at 16 bits takes 4 bytes a
    // frame, so 1073741812 frames are the most that fit; float takes 8, for 536870906.
    if (dataBytes > 0xFFFFFFFFll - 44) {
        error = "a stereo WAV of " + std::to_string(frames) + " frames would be larger than 4 GiB";
        return false;
    }
    return true;
}

bool writeAudioFile(const std::string& path, const AudioFile& audio, bool asFloat,
                    std::string& error) {
    // Keeps the 32-bit sizes in the header and the DWORD length of the write from wrapping. The
    // check counts two channels, so `audio` must be stereo.
    if (!canWriteAudioFile(audio, audio.frames(), asFloat, error)) {
        return false;
    }
    // Encoded before the file is created, as CREATE_ALWAYS empties an existing one.
    const std::vector<unsigned char> bytes =
        encodeRiffWave(audio, asFloat ? riffFloatFormat | 32 : audio.format);
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = failure("creating", GetLastError());
        return false;
    }
    DWORD written = 0;
    SetLastError(ERROR_SUCCESS);
    const bool wrote =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
    DWORD code = GetLastError();
    if (wrote && written != bytes.size()) {
        code = ERROR_DISK_FULL;   // a short write with no error: no room for the rest
    }
    const bool ok = wrote && written == bytes.size();
    // Cleared again so that a failed close reports its own reason; that of the write is already in
    // `code`.
    SetLastError(ERROR_SUCCESS);
    const bool closed = CloseHandle(file) != 0;
    if (!ok || !closed) {
        // A failed write takes precedence over a failed close.
        error = failure("writing", ok ? GetLastError() : code);
        return false;
    }
    return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
    // so both paths must be on the same one.
    if (MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        error = failure("renaming", GetLastError());
        return false;
    }
    return true;
}
