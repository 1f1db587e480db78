#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The suite's release manifest, read with a tolerant extractor rather than a JSON parser:
// the published manifests keep to one shape (each product's key before its members, plain
// string values without quotes, commas or escapes), and older plug-ins read them the same way.

struct ManifestEntry {
    bool found = false;
    std::string version;
    std::uint32_t build = 0;
    bool buildIsPlain = false;   // the build text is a plain number that fits: it may decide
    std::string notes;
};

// The bytes after "key", its ':' and any blanks or quotes, up to the next quote, comma,
// closing brace or line break; empty when any of these is missing. The key is searched from
// start onwards, not only inside one object.
std::string extractJsonValue(std::string_view text, std::size_t start, std::string_view key);
// The product's "version", "build" and "notes", each searched from the first occurrence of
// the product's name in quotes.
ManifestEntry parseManifestEntry(std::string_view text, std::string_view productName);
// A build number as the C library's strtoul reads it in base 10, held to 32 bits: blanks
// skipped, an optional sign, 4294967295 when the digits exceed 32 bits, a minus negating
// modulo 2^32, 0 without digits.
std::uint32_t parseBuildNumber(std::string_view text);
// True when the build text is digits alone (blanks around them, a '+' before them allowed)
// and their value fits 32 bits. Only such a build can make a release newer: a broken
// mirror's "-1" reads as 4294967295 and would otherwise always win.
bool isPlainBuildNumber(std::string_view text);
// Up to three dot-separated numbers after any leading 'v', 'V' or spaces; missing parts are 0.
std::array<std::int32_t, 3> parseVersionTriple(std::string_view text);
// A newer build decides first; otherwise the first differing version part decides. A version
// with a part too large for 32 bits is never newer.
bool isNewerRelease(std::uint32_t latestBuild, std::string_view latestVersion,
                    std::uint32_t installedBuild, std::string_view installedVersion);
// The build that may decide: the entry's own when plain, else 0 (never newer).
inline std::uint32_t comparableBuild(const ManifestEntry& entry) { return entry.buildIsPlain ? entry.build : 0; }
