#pragma once

#include <string>

// The check every updater passes before it is started, found or downloaded: a valid
// Authenticode signature over the file, made with the certificate the build pins (its
// SHA-256). A valid signature alone is not enough: any self-made certificate makes one.

enum class UpdaterVerdict {
    verified,
    unreadable,       // missing, a folder, or open elsewhere for writing
    notSigned,        // no signature, or one that does not match the file's contents
    otherPublisher,   // a valid signature by another certificate
    noPublisher,      // the build names no publisher: nothing is ever started
};

// An updater file held open, shared for reading only, from its check until its start has
// returned: meanwhile nobody can write, replace or delete it, so what runs is what was checked.
struct HeldUpdaterFile {
    void* handle = nullptr;

    HeldUpdaterFile() = default;
    HeldUpdaterFile(const HeldUpdaterFile&) = delete;
    HeldUpdaterFile& operator=(const HeldUpdaterFile&) = delete;
    ~HeldUpdaterFile() { release(); }
    void release();
};

// Opens the file into held and checks it against the publisher pin (64 hexadecimal digits).
// Unless the verdict is verified, held is released again.
UpdaterVerdict openVerifiedUpdater(const std::string& path, const std::string& publisherSha256,
                                   HeldUpdaterFile& held);
