/*
 * Moves whole files between disk and memory through openFile, which each platform supplies. Every
 * successful open is matched by a close before returning.
 */
#include "platform/file_io.h"

// Whole-file reads and writes on top of the system's own open.

bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::FILE* file = openFile(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::FILE* file = openFile(path, "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        bytes.append(chunk, got);
    }
    std::fclose(file);
    // An empty file gives an empty string, distinct from the nullopt of a failed open.
    return bytes;
}

void createFolders(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
}
