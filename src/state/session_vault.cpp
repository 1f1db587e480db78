/*
 * Forms the session file's path and moves whole state texts to and from it. An empty path means
 * there is no place to save; the writer, the reader and the size test each answer it with failure,
 * so a caller can pass on sessionVaultPath's result without testing it first.
 */
#include "session_vault.h"

#include "platform/app_data.h"
#include "platform/file_io.h"
#include "state/suite_files.h"

std::filesystem::path sessionVaultPath(std::string_view pluginName) {
    const std::filesystem::path base = appDataFolder();
    if (base.empty()) {
        return {};
    }
    const std::filesystem::path folder = base / suiteFiles::suiteFolder / suiteFiles::crashVaultFolder;
    createFolders(folder);
    std::string fileName(pluginName);
    fileName += "_session.chnk";
    return folder / fileName;
}

bool sessionVaultFileAvailable(const std::filesystem::path& path) {
    if (path.empty()) {
        return false;
    }
    const std::optional<std::uint64_t> size = fileSize(path);
    // Only the size is judged, not the content: 16 bytes do not count, 17 do.
    return size.has_value() && *size > 16;
}

bool writeSessionVault(const std::filesystem::path& path, std::string_view stateText) {
    if (path.empty() || stateText.empty()) {
        return false;
    }
    return writeWholeFile(path, stateText);
}

std::optional<std::string> readSessionVault(const std::filesystem::path& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> text = readWholeFile(path);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return text;
}
