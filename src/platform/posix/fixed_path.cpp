#include "platform/fixed_path.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace {
bool copyInto(FixedPath& path, const char* text) {
    if (std::strlen(text) >= fixedPathUnits) {
        return false;
    }
    std::strcpy(path, text);
    return true;
}
}  // namespace

bool readAppDataFolder(FixedPath& path) {
    path[0] = '\0';
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] != '\0') {
        return copyInto(path, config);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        if (copyInto(path, home) && appendPathPart(path, ".config")) {
            return true;
        }
        path[0] = '\0';
    }
    return false;
}

bool appendPathPart(FixedPath& path, const char* name) {
    const std::size_t length = std::strlen(path);
    if (length + 1 + std::strlen(name) >= fixedPathUnits) {
        return false;
    }
    path[length] = '/';
    std::strcpy(path + length + 1, name);
    return true;
}

void createFolder(const FixedPath& path) { ::mkdir(path, 0755); }

std::FILE* openForAppend(const FixedPath& path) { return std::fopen(path, "a"); }

bool toLocalTime(std::time_t t, std::tm& local) { return ::localtime_r(&t, &local) != nullptr; }
