#pragma once

#include <string>

#include "render/tool_files.h"

// The file an output is written to first: a hidden sibling, ".NAME.partial", renamed over
// the output only when it is complete (a rename within one folder replaces the file in one
// step), and removed on every other way out: an error, an exception unwinding through its
// owner, and the signals and faults of stop_cleanup.h. An output that is a symbolic link
// gets the sibling of the file it leads to; one that is a device or a FIFO gets a file in
// the temporary folder, copied into the device when complete (outputPlaceOf).
class PartialFile {
public:
    explicit PartialFile(const std::string& output);
    ~PartialFile();   // removes the file unless it was committed
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Creates it empty, so an unwritable place fails before any work is done; false with
    // `error` saying why (what the output is, its folder missing, nothing can be created).
    bool claim(std::string& error);
    const std::string& path() const { return temporary; }
    // Moves it over the output (or copies it into the device); false with `error` set (and
    // the file removed) on failure.
    bool commit(std::string& error);

private:
    OutputPlace place;
    std::string temporary;
    bool claimed = false;
};

// The temporary name for `output`. A name is at most 255 bytes in the folder, so for a long
// output name the temporary one keeps as much of it as fits, plus a hash of the whole name
// that tells two such outputs apart.
std::string temporaryPathFor(const std::string& output);
