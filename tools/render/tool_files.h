#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// The tool's own file calls on names from its command line. A name is UTF-8 text; on
// Windows it holds exactly the UTF-16 the command line gave (platform/wide_text.h),
// and every call widens it back, so names outside the ANSI code page work.

// The command line's words after the program name: on Windows read as UTF-16 from the
// system, not through the ANSI code page of argv.
std::vector<std::string> commandLineWords(int argc, char** argv);

// The name as the system's file calls take it.
std::filesystem::path toolPath(const std::string& name);

bool isRegularFile(const std::string& name);

// Where an output name leads and how it is written. A regular file, or a name that does not
// exist yet, is written beside itself and renamed over; a symbolic link is followed to what
// it names, as cp does, and stays a link; a character device or a FIFO (on Windows a device
// such as NUL or CON) is written into directly, since nothing can be renamed over it without
// replacing it; anything else (a folder, a block device, a socket) is refused.
enum class OutputKind { file, stream, refused };
struct OutputPlace {
    OutputKind kind = OutputKind::file;
    std::string path;      // where the bytes go: the name, or what its link leads to
    std::string refusal;   // why, when refused
};
OutputPlace outputPlaceOf(const std::string& name);

// True when the name is free or a regular file (not a link to one): what a temporary file
// may be created over.
bool isFreeOrRegularFile(const std::string& name);

// A name of this process's own in the system's temporary folder (where a render for a
// device or a FIFO is written first); empty when there is none.
std::string scratchFilePath();

// Opens `to` for writing as it is (a device, a FIFO) and copies the file `from` into it;
// false with `error` set when not every byte got there.
bool copyInto(const std::string& from, const std::string& to, std::string& error);

// True when both names exist and are one file, however they are spelled: the same device
// and inode (on Windows the same volume serial number and file index), so `x.wav`,
// `.//x.wav`, a hard link and a symbolic link to it all count.
bool sameFile(const std::string& a, const std::string& b);

// Reads the whole file, but never more than `limit` bytes (a device such as /dev/zero never
// ends). False with `error` set when it cannot be read or holds more.
bool readFileUpTo(const std::string& name, std::size_t limit, std::string& bytes,
                  std::string& error);

// Creates the file empty (replacing what is there); false when it cannot be created.
bool createEmptyFile(const std::string& name);
// Writes all of `bytes`, replacing the file; false with `error` set when not every byte got there.
bool writeBytes(const std::string& name, const std::string& bytes, std::string& error);
void removeFile(const std::string& name);
