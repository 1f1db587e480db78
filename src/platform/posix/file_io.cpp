/*
 * Opens files by their native byte path, and reads a size from the file's metadata without opening
 * it.
 */
#include "platform/file_io.h"

#include <cstdio>
#include <sys/stat.h>

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::optional<std::uint64_t> fileSize(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}
