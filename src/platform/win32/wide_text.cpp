/*
 * Converts between UTF-8 and UTF-16 by hand, one code point at a time. Widening never fails: bytes
 * that form no accepted sequence become U+FFFD. Narrowing joins surrogate pairs first, then picks
 * one to four bytes by the size of the code point.
 */
#include "platform/wide_text.h"

std::wstring widen(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    const auto unit = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](std::size_t i) {
        // The bounds test comes first, so a sequence cut off by the end of the text is never read
        // past it.
        return i < text.size() && (unit(i) & 0xC0) == 0x80;
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = unit(i);
        // These defaults stand unless a branch below accepts the sequence. Only one byte is then
        // skipped, so E2 82 41 gives two U+FFFD and still keeps the A.
        unsigned int point = 0xFFFD;
        std::size_t length = 1;
        if (lead < 0x80) {
            point = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF && continuation(i + 1)) {
            // C3 A9 gives (3 << 6) | 0x29 = 0xE9. Leads C0 and C1 are excluded because they could
            // only encode values below 0x80.
            point = ((lead & 0x1Fu) << 6) | (unit(i + 1) & 0x3Fu);
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
            const unsigned int value =
                ((lead & 0x0Fu) << 12) | ((unit(i + 1) & 0x3Fu) << 6) | (unit(i + 2) & 0x3Fu);
            if (value >= 0x800) {   // not an over-long form
                point = value;
                length = 3;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4 && continuation(i + 1) && continuation(i + 2) &&
                   continuation(i + 3)) {
            const unsigned int value = ((lead & 0x07u) << 18) | ((unit(i + 1) & 0x3Fu) << 12) |
                                       ((unit(i + 2) & 0x3Fu) << 6) | (unit(i + 3) & 0x3Fu);
            if (value >= 0x10000 && value <= 0x10FFFF) {
                point = value;
                length = 4;
            }
        }
        if (point >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction: its upper bits, 0x3D, give D83D and its
            // lower ten, 0x200, give DE00.
            wide.push_back(static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(point));
        }
        i += length;
    }
    return wide;
}

std::string narrow(const std::wstring& wide) {
    std::string text;
    text.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        unsigned int point = static_cast<unsigned int>(wide[i]) & 0xFFFFu;
        // A high surrogate without a low one after it keeps its own value and is written as three
        // bytes, which widen turns back into the same unit.
        if (point >= 0xD800 && point <= 0xDBFF && i + 1 < wide.size()) {
            const unsigned int low = static_cast<unsigned int>(wide[i + 1]) & 0xFFFFu;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (point < 0x80) {
            text.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (point >> 6)));
            text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            // U+20AC becomes E2 82 AC: four bits, then six, then six.
            text.push_back(static_cast<char>(0xE0 | (point >> 12)));
            text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | (point >> 18)));
            text.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return text;
}
