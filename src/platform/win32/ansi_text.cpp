/*
 * Converts in two passes: the first call only measures the bytes needed, the second fills a string
 * of that size.
 */
#include "platform/ansi_text.h"

#include <windows.h>

std::string toAnsiText(std::u16string_view text) {
    // WideCharToMultiByte rejects a zero length, so empty text returns early.
    if (text.empty()) {
        return {};
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, length, out.data(), bytes, nullptr, nullptr);
    return out;
}
