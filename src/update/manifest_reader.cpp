#include "update/manifest_reader.h"

namespace {

std::size_t findQuoted(std::string_view text, std::size_t start, std::string_view name) {
    const std::string quoted = '"' + std::string(name) + '"';
    // The quotes are part of the search, so "build" does not match inside "buildDate".
    return start <= text.size() ? text.find(quoted, start) : std::string_view::npos;
}

}  // namespace

std::string extractJsonValue(std::string_view text, std::size_t start, std::string_view key) {
    const std::size_t k = findQuoted(text, start, key);
    if (k == std::string_view::npos) {
        return {};
    }
    const std::size_t colon = text.find(':', k);
    if (colon == std::string_view::npos) {
        return {};
    }
    // Skipping quotes along with blanks lets 42 and "42" give the same text. For an empty value
    // followed by a comma, s and e both land on the comma and the result is empty.
    const std::size_t s = text.find_first_not_of(std::string_view(" \t\r\n\"", 5), colon + 1);
    if (s == std::string_view::npos) {
        return {};
    }
    const std::size_t e = text.find_first_of(std::string_view("\",}\r\n", 5), s);
    if (e == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(s, e - s));
}

ManifestEntry parseManifestEntry(std::string_view text, std::string_view productName) {
    ManifestEntry entry;
    const std::size_t at = findQuoted(text, 0, productName);
    if (at == std::string_view::npos) {
        return entry;
    }
    entry.found = true;
    entry.version = extractJsonValue(text, at, "version");
    const std::string build = extractJsonValue(text, at, "build");
    entry.build = parseBuildNumber(build);
    entry.buildIsPlain = isPlainBuildNumber(build);
    entry.notes = extractJsonValue(text, at, "notes");
    return entry;
}

std::uint32_t parseBuildNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Capping after each digit keeps the next multiplication far below the 64-bit limit,
        // however many digits follow.
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;
        }
    }
    if (overflow) {
        return 0xFFFFFFFFu;
    }
    const auto magnitude = static_cast<std::uint32_t>(value);
    // Unsigned subtraction wraps by definition: "-1" gives 4294967295.
    return negative ? static_cast<std::uint32_t>(0u - magnitude) : magnitude;
}

bool isPlainBuildNumber(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t at = 0, end = text.size();
    while (at < end && blank(text[at])) {
        ++at;
    }
    while (end > at && blank(text[end - 1])) {
        --end;
    }
    if (at < end && text[at] == '+') {
        ++at;
    }
    if (at == end) {
        return false;
    }
    std::uint64_t value = 0;
    for (; at < end; ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        if (value > 0xFFFFFFFFu) {
            return false;
        }
    }
    return true;
}

namespace {

// The version parts as parseVersionTriple reads them; fits is false when a part's digits
// go beyond what 32 bits hold.
std::array<std::int32_t, 3> readVersionParts(std::string_view text, bool& fits) {
    fits = true;
    std::array<std::int32_t, 3> parts{0, 0, 0};
    std::size_t i = 0;
    while (i < text.size() && (text[i] == 'v' || text[i] == 'V' || text[i] == ' ')) {
        ++i;
    }
    for (std::size_t part = 0; part < parts.size(); ++part) {
        // Accumulated as a 32-bit value that wraps, as the suite's other readers do.
        std::uint32_t value = 0;
        std::uint64_t exact = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
            exact = exact > 0xFFFFFFFFu ? exact : exact * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
        fits = fits && exact <= 0x7FFFFFFFu;
        parts[part] = static_cast<std::int32_t>(value);
        if (i >= text.size() || text[i] != '.') {
            break;
        }
        ++i;
    }
    return parts;
}

}  // namespace

std::array<std::int32_t, 3> parseVersionTriple(std::string_view text) {
    bool fits = true;
    return readVersionParts(text, fits);
}

bool isNewerRelease(std::uint32_t latestBuild, std::string_view latestVersion,
                    std::uint32_t installedBuild, std::string_view installedVersion) {
    if (latestBuild > installedBuild) {
        return true;
    }
    // A lower build alone never settles it: the version may still be newer.
    bool fits = true;
    const auto latest = readVersionParts(latestVersion, fits);
    if (!fits) {
        return false;   // a number no release carries: a broken manifest
    }
    const auto installed = parseVersionTriple(installedVersion);
    for (std::size_t i = 0; i < latest.size(); ++i) {
        if (latest[i] != installed[i]) {
            return latest[i] > installed[i];
        }
    }
    return false;
}
