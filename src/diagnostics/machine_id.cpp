/*
 * Derives a fixed-length identifier from up to two machine values. They are joined after a salt
 * into one text, which two different hashes read separately; both results go through the same
 * finishing mix and are printed side by side. Equal inputs give equal identifiers, so changing the
 * text, a constant or the order of steps would give a machine a new one.
 */
#include "diagnostics/machine_id.h"

#include <cstdio>

std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::uint64_t goldenMixHash64(std::string_view bytes) {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    return h;
}

std::uint64_t splitMix64Finish(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

std::string machineIdSource(const std::optional<std::string>& machineGuid,
                            std::optional<std::uint32_t> volumeSerial) {
    std::string text = machineIdSalt;
    if (machineGuid) {
        text += *machineGuid;
    }
    if (volumeSerial) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "|%08lX", static_cast<unsigned long>(*volumeSerial));
        text += serial;
    }
    return text;
}

std::string machineIdFrom(const std::optional<std::string>& machineGuid,
                          std::optional<std::uint32_t> volumeSerial) {
    const std::string text = machineIdSource(machineGuid, volumeSerial);
    const std::uint64_t h1 = splitMix64Finish(fnv1a64(text));
    const std::uint64_t h2 = splitMix64Finish(goldenMixHash64(text));
    char id[32];
    std::snprintf(id, sizeof id, "%016llx%08lx", static_cast<unsigned long long>(h1),
                  static_cast<unsigned long>(h2 & 0xFFFFFFFFULL));
    return id;
}
