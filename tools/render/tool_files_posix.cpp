/*
 * Handles names on POSIX, where they pass unchanged, and compares files through stat.
 */
#include <sys/stat.h>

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
