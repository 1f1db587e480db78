#include "platform/fixed_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // A relative value is ignored, as for the other per-user files (see app_data.cpp).
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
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

// The log is opened by a faulting thread: a FIFO or device at its path must neither block
// the open nor take the record, so the open does not wait and only a regular file is kept.
std::FILE* openForAppend(const FixedPath& path) {
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

bool toLocalTime(std::time_t t, std::tm& local) { return ::localtime_r(&t, &local) != nullptr; }
