#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "render/tool_files.h"

std::vector<std::string> commandLineWords(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::filesystem::path toolPath(const std::string& name) { return name; }

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    // The fields are compared only after both stat calls succeed, so two missing names never
    // match.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

OutputPlace outputPlaceOf(const std::string& name) {
    OutputPlace place;
    place.path = name;
    // A chain of links is followed link by link, as the system does (and no further than it
    // would), so a link to a name that does not exist yet creates that name.
    struct stat info {};
    for (int hops = 0;; ++hops) {
        if (::lstat(place.path.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return place;   // a new file
            }
            place.kind = OutputKind::refused;
            place.refusal = std::strerror(errno);
            return place;
        }
        if (!S_ISLNK(info.st_mode)) {
            break;
        }
        // A link that leads to a device or a FIFO is written through as it is: such a link
        // need not hold a file name (/dev/stdout leads to /proc/self/fd/1, which leads to a
        // pipe or a terminal).
        struct stat followed {};
        if (::stat(place.path.c_str(), &followed) == 0 && (S_ISCHR(followed.st_mode) || S_ISFIFO(followed.st_mode))) {
            place.kind = OutputKind::stream;
            return place;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(place.path.c_str(), target, sizeof target - 1);
        if (length <= 0 || hops >= 40) {
            place.kind = OutputKind::refused;
            place.refusal = "its symbolic link cannot be followed";
            return place;
        }
        const std::filesystem::path next(std::string(target, static_cast<std::size_t>(length)));
        place.path = next.is_absolute() ? next.string() : (std::filesystem::path(place.path).parent_path() / next).string();
    }
    if (S_ISREG(info.st_mode)) {
        return place;
    }
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
        place.kind = OutputKind::stream;
        return place;
    }
    place.kind = OutputKind::refused;
    place.refusal = S_ISDIR(info.st_mode) ? "it is a folder"
                    : S_ISBLK(info.st_mode)
                        ? "it is a block device (only regular files, character devices and FIFOs are written)"
                        : "it is not a regular file, a character device or a FIFO";
    return place;
}

std::string scratchFilePath() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        return {};
    }
    return (folder / (".vevovu-render-" + std::to_string(::getpid()) + ".partial")).string();
}
