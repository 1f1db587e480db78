#pragma once

#include <filesystem>

// The user's per-user application-data folder: %APPDATA% on Windows, $XDG_CONFIG_HOME (else
// $HOME/.config) elsewhere. Empty when the environment names none.
std::filesystem::path appDataFolder();
