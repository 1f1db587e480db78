/*
 * Opens files and reads their sizes through the wide-character Windows calls, so the path goes out
 * in its native UTF-16 form.
 */
#include "platform/file_io.h"

#include <windows.h>

#include <cstdio>

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
    wchar_t wideMode[8] = {};
    // Stops after seven characters, so the zero-filled array keeps its terminator.
    for (int i = 0; i < 7 && mode[i] != 0; ++i) {
        wideMode[i] = static_cast<wchar_t>(mode[i]);
    }
    return _wfopen(path.c_str(), wideMode);
}

std::optional<std::uint64_t> fileSize(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) {
        return std::nullopt;
    }
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}
