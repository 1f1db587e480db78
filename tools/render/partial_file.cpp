#include "render/partial_file.h"

#include <cstdint>
#include <cstdio>

#include "common/audio_file.h"
#include "render/stop_cleanup.h"
#include "render/tool_files.h"

namespace {

constexpr std::size_t longestName = 255;   // bytes on Linux, UTF-16 units (never more) on Windows

}   // namespace

std::string temporaryPathFor(const std::string& output) {
    const std::size_t slash = output.find_last_of("/\\");
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = output.substr(nameAt);
    const std::string suffix = ".partial";
    std::string path = output.substr(0, nameAt);
    path += '.';
    if (1 + name.size() + suffix.size() <= longestName) {
        path += name;
    } else {
        std::uint32_t hash = 2166136261u;   // FNV-1a
        for (const char c : name) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        char tag[10];
        std::snprintf(tag, sizeof tag, "-%08x", static_cast<unsigned>(hash));
        std::size_t keep = longestName - 1 - (sizeof tag - 1) - suffix.size();
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
            --keep;   // not in the middle of a UTF-8 sequence
        }
        path.append(name, 0, keep);
        path += tag;
    }
    path += suffix;
    return path;
}

PartialFile::PartialFile(const std::string& outputName)
    : output(outputName), temporary(temporaryPathFor(outputName)) {}

PartialFile::~PartialFile() {
    if (claimed) {
        removeFile(temporary);
        disarmStopCleanup();
    }
}

bool PartialFile::claim() {
    // Armed before it exists: a signal between the two still finds it.
    if (!armStopCleanup(temporary)) {
        return false;
    }
    claimed = createEmptyFile(temporary);
    if (!claimed) {
        disarmStopCleanup();
    }
    return claimed;
}

bool PartialFile::commit(std::string& error) {
    if (!replaceFile(temporary, output, error)) {
        return false;   // removed by the destructor
    }
    claimed = false;
    disarmStopCleanup();
    return true;
}
