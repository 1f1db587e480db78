#pragma once

#include <string>
#include <string_view>

// An 8-bit text widened byte for byte to UTF-16: right for ASCII (the fixed texts, a URL as
// the settings file gives it) and never fails.
inline std::wstring widenBytes(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}
