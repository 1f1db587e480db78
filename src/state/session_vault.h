#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The per-user session file the editor writes after each of its edits and RECOVER reads:
// <application data>/VeloraAudio/CrashVault/<plugin name>_session.chnk, holding exactly one
// state text. Shared by every instance of the effect; the last writer wins.

// Forms the path and creates its two folders on the way; empty without an application-data
// folder.
std::filesystem::path sessionVaultPath(std::string_view pluginName);
// A file holding more than 16 bytes counts as a saved session.
bool sessionVaultFileAvailable(const std::filesystem::path& path);
bool writeSessionVault(const std::filesystem::path& path, std::string_view stateText);
// The whole file; nothing when it cannot be read or is empty.
std::optional<std::string> readSessionVault(const std::filesystem::path& path);
