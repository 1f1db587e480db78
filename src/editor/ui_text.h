#pragma once

#include <cstdint>
#include <string_view>

// A short narrow text (a formatted number, a version) decoded from UTF-8 into UTF-16 for
// drawing, in a fixed buffer so a frame allocates nothing for it. Longer texts are cut; a
// malformed byte shows as U+FFFD.
class UiText {
public:
    explicit UiText(std::string_view utf8) {
        std::size_t i = 0;
        while (i < utf8.size() && length < capacity) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
            std::uint32_t code = extra == 0 ? lead : extra == 1 ? (lead & 0x1Fu) : extra == 2 ? (lead & 0x0Fu) : (lead & 0x07u);
            ++i;
            for (int k = 0; k < extra; ++k, ++i) {
                if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
                    extra = -1;
                    break;
                }
                code = (code << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
            }
            if (extra < 0) {
                code = 0xFFFD;
            }
            if (code >= 0x10000 && length + 1 < capacity) {
                code -= 0x10000;
                units[length++] = static_cast<char16_t>(0xD800 + (code >> 10));
                units[length++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
            } else if (code < 0x10000) {
                units[length++] = static_cast<char16_t>(code);
            } else {
                break;
            }
        }
    }
    std::u16string_view view() const { return {units, static_cast<std::size_t>(length)}; }

private:
    static constexpr int capacity = 128;
    char16_t units[capacity] = {};
    int length = 0;
};
