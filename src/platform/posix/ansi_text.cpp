/*
 * Works per UTF-16 unit, so a surrogate pair becomes two question marks.
 */
#include "platform/ansi_text.h"

std::string toAnsiText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}
