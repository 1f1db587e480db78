#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Whole-file reads and writes in binary mode. On Windows the path is opened as UTF-16, so
// profile folders with any characters work. Failures return false or nothing; none throws.
// The system's own open: UTF-16 on Windows. Null when the file cannot be opened.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);
// False when the file cannot be opened or not every byte reaches it.
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes);
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
std::optional<std::uint64_t> fileSize(const std::filesystem::path& path);
// Creates the folder and its parents; the result is not reported (an existing folder is fine,
// and a folder that cannot be made shows up when its file cannot be opened).
void createFolders(const std::filesystem::path& path);
