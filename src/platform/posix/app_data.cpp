#include "platform/app_data.h"

#include <cstdlib>

std::filesystem::path appDataFolder() {
    // A relative value is to be ignored (it would name a folder under whatever the host's
    // working directory happens to be).
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        return config;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".config";
    }
    return {};
}
