/*
 * Small file operations, each of which opens, uses and closes its files within one call, so no
 * handle outlives it. Every name goes through toolPath first, which gives the platform's form of
 * it. Failures come back as false, in most cases with a text in `error`, except that removal
 * reports nothing. Where writes are buffered, success is claimed only after the close has
 * succeeded too, because the last bytes may fail as late as that.
 */
#include "render/tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"

// Links are followed, so a link to a regular file counts. With the error code passed, a name that
// cannot be examined gives false instead of an exception.
bool isRegularFile(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(toolPath(name), error);
}

bool isFreeOrRegularFile(const std::string& name) {
    std::error_code error;
    // symlink_status looks at the link itself, so even a link that leads nowhere is not taken for
    // a free name.
    const std::filesystem::file_status status = std::filesystem::symlink_status(toolPath(name), error);
    return status.type() == std::filesystem::file_type::not_found ||
           status.type() == std::filesystem::file_type::regular;
}

bool copyInto(const std::string& from, const std::string& to, std::string& error) {
    std::FILE* source = openFile(toolPath(from), "rb");
    if (source == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    // "ab": a device or FIFO is opened for writing without being truncated or created.
    std::FILE* target = openFile(toolPath(to), "ab");
    if (target == nullptr) {
        error = std::strerror(errno);
        std::fclose(source);
        return false;
    }
    char piece[65536];
    bool ok = true;
    // Cleared so that a value left by an earlier call is not reported as the reason for a failure
    // here.
    errno = 0;
    for (std::size_t got; ok && (got = std::fread(piece, 1, sizeof piece, source)) > 0;) {
        ok = std::fwrite(piece, 1, got, target) == got;
    }
    // The flush pushes out what is still buffered while errno can be saved; the fclose calls below
    // may overwrite it.
    ok = ok && std::ferror(source) == 0 && std::fflush(target) == 0;
    const int why = errno;
    std::fclose(source);
    // fclose stands first so that it runs even when the copy has already failed.
    ok = std::fclose(target) == 0 && ok;
    if (!ok) {
        error = why != 0 ? std::strerror(why) : (errno != 0 ? std::strerror(errno) : "not every byte was written");
    }
    return ok;
}

bool readFileUpTo(const std::string& name, std::size_t limit, std::string& bytes,
                  std::string& error) {
    std::FILE* file = openFile(toolPath(name), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char piece[65536];
    bool ok = true;
    while (ok) {
        const std::size_t got = std::fread(piece, 1, sizeof piece, file);
        if (got == 0) {
            if (std::ferror(file) != 0) {
                error = "a read failed";
                ok = false;
            }
            break;
        }
        // Tested before appending, so `bytes` never grows past the limit. With a limit of 116, a
        // file of 116 bytes passes and one of 117 is refused. After a failure `bytes` may still
        // hold earlier pieces.
        if (bytes.size() + got > limit) {
            error = "it holds more than " + std::to_string(limit) + " bytes";
            ok = false;
        } else {
            bytes.append(piece, got);
        }
    }
    std::fclose(file);
    return ok;
}

bool createEmptyFile(const std::string& name) {
    std::FILE* file = openFile(toolPath(name), "wb");
    return file != nullptr && std::fclose(file) == 0;
}

bool writeBytes(const std::string& name, const std::string& bytes, std::string& error) {
    std::FILE* file = openFile(toolPath(name), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    errno = 0;
    // With empty `bytes` both sides are 0, which counts as success and leaves an empty file. After
    // a failure the partly written file stays in place.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        const int why = writeError != 0 ? writeError : errno;
        error = why != 0 ? std::strerror(why) : "not every byte was written";
        return false;
    }
    return true;
}

void removeFile(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(toolPath(name), ignored);
}
