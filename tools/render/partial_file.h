#pragma once

#include <string>

// The file an output is written to first: a hidden sibling, ".NAME.partial", renamed over
// the output only when it is complete (a rename within one folder replaces the file in one
// step), and removed on every other way out: an error, an exception unwinding through its
// owner, and the signals and faults of stop_cleanup.h.
class PartialFile {
public:
    explicit PartialFile(const std::string& output);
    ~PartialFile();   // removes the file unless it was committed
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Creates it empty, so an unwritable place fails before any work is done.
    bool claim();
    const std::string& path() const { return temporary; }
    // Moves it over the output; false with `error` set (and the file removed) on failure.
    bool commit(std::string& error);

private:
    std::string output;
    std::string temporary;
    bool claimed = false;
};

// The temporary name for `output`. A name is at most 255 bytes in the folder, so for a long
// output name the temporary one keeps as much of it as fits, plus a hash of the whole name
// that tells two such outputs apart.
std::string temporaryPathFor(const std::string& output);
