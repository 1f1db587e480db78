/*
 * Stages an output in a temporary file so that the final name receives it only on commit. The
 * constructor just works out the paths; claim() then arms the stop cleanup and creates the file,
 * the caller fills path(), and commit() renames or copies it into place. The claimed flag ties
 * these steps together: while it is set, the destructor deletes the temporary file.
 */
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
    // The dot and the 8-byte suffix leave 246 bytes for a name that is kept whole.
    if (1 + name.size() + suffix.size() <= longestName) {
        path += name;
    } else {
        std::uint32_t hash = 2166136261u;   // FNV-1a
        for (const char c : name) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        char tag[10];
        std::snprintf(tag, sizeof tag, "-%08x", static_cast<unsigned>(hash));
        // 255 - 1 - 9 - 8 keeps 237 bytes; the tag's terminating NUL is not counted. The name has
        // at least 247 bytes here, so name[keep], the first byte dropped, exists.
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
    : place(outputPlaceOf(outputName)) {
    temporary = place.kind == OutputKind::stream ? scratchFilePath() : temporaryPathFor(place.path);
}

PartialFile::~PartialFile() {
    // Without a successful claim the path may hold somebody else's file, so it is left alone.
    // Disarming comes last, so a signal during the removal still finds the path.
    if (claimed) {
        removeFile(temporary);
        disarmStopCleanup();
    }
}

bool PartialFile::claim(std::string& error) {
    if (place.kind == OutputKind::refused) {
        error = place.refusal;
        return false;
    }
    const std::filesystem::path folder = toolPath(place.path).parent_path();
    std::error_code ignored;
    // A bare file name has an empty parent path, meaning the current folder, which is_directory
    // would reject.
    if (place.kind == OutputKind::file && !folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
        error = "the folder " + place.path.substr(0, place.path.find_last_of("/\\")) + " does not exist";
        return false;
    }
    // Something other than a file in the temporary name's place is never written through.
    if (temporary.empty() || !isFreeOrRegularFile(temporary)) {
        error = temporary.empty() ? std::string("there is no temporary folder")
                                  : temporary + " is in the way and is not a regular file";
        return false;
    }
    // Armed before it exists: a signal between the two still finds it.
    claimed = armStopCleanup(temporary) && createEmptyFile(temporary);
    if (!claimed) {
        disarmStopCleanup();
        error = place.kind == OutputKind::stream ? "no file can be created in the temporary folder"
                                                 : "no file can be created beside it";
    }
    return claimed;
}

bool PartialFile::commit(std::string& error) {
    const bool done = place.kind == OutputKind::stream ? copyInto(temporary, place.path, error)
                                                       : replaceFile(temporary, place.path, error);
    if (!done) {
        return false;   // removed by the destructor
    }
    // A copy leaves the temporary file behind, while a rename has already used it up.
    if (place.kind == OutputKind::stream) {
        removeFile(temporary);
    }
    claimed = false;
    disarmStopCleanup();
    return true;
}
