#pragma once

#include <cstddef>
#include <string_view>

// Letter case in the ASCII range only: the names compared here (settings keys, URL schemes,
// folder names) are ASCII, and the system's code page must not change how they match.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}
