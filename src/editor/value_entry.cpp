/*
 * Builds a typed number one key at a time in the caller's ValueEntry. Window keys and host keys
 * are each translated to a plain character and meet in typeEntryCharacter, which alone applies the
 * text rules and tells the caller whether the key was used. A target must be set with
 * retargetEntry first, since a negative one refuses every key. After a commit the text is still in
 * place for entryNumber to convert.
 */
#include "editor/value_entry.h"

#include <charconv>
#include <cmath>
#include <string>

#include "vst2/vst2_abi.h"

namespace {

// The Windows virtual keys the entry reads (WM_KEYDOWN).
namespace vk {
constexpr std::uint32_t back = 0x08;
constexpr std::uint32_t enter = 0x0D;
constexpr std::uint32_t escape = 0x1B;
constexpr std::uint32_t numpad0 = 0x60;
constexpr std::uint32_t add = 0x6B;
constexpr std::uint32_t subtract = 0x6D;
constexpr std::uint32_t decimal = 0x6E;
constexpr std::uint32_t oemPlus = 0xBB;
constexpr std::uint32_t oemMinus = 0xBD;
constexpr std::uint32_t oemPeriod = 0xBE;
}  // namespace vk

// The VST virtual keys a host forwards (effEditKeyDown's value).
namespace vstKey = vst2::vkey;

bool isSign(char16_t c) { return c == u'+' || c == u'-'; }

// Restarts the expiry clock, also for keys that were accepted but left the text unchanged, such as
// a digit typed when the text is full.
EntryResult edited(ValueEntry& entry, std::uint64_t nowMs) {
    entry.lastKeyMs = nowMs;
    return EntryResult::edited;
}

}   // namespace

bool expireEntry(ValueEntry& entry, std::uint64_t nowMs) {
    // A zero lastKeyMs means no edit is being timed. Text exactly 8000 ms old is kept; at 8001 ms
    // it goes.
    if (entry.text.empty() || entry.lastKeyMs == 0 || nowMs - entry.lastKeyMs <= entryTimeoutMs) {
        return false;
    }
    entry.text.clear();
    entry.lastKeyMs = 0;
    return true;
}

void retargetEntry(ValueEntry& entry, std::int32_t target) {
    entry.target = target;
    entry.text.clear();
    entry.lastKeyMs = 0;
}

EntryResult typeEntryCharacter(ValueEntry& entry, char32_t ch, std::uint64_t nowMs) {
    if (entry.target < 0) {
        return EntryResult::notUsed;
    }
    // Stale text goes before the key is read, so a late digit starts a new number and a late Enter
    // finds nothing to commit.
    expireEntry(entry, nowMs);
    std::u16string& text = entry.text;
    switch (ch) {
        case U'\r':
        case U'\n': return text.empty() ? EntryResult::notUsed : EntryResult::commit;
        case 27:
            if (text.empty()) {
                return EntryResult::notUsed;
            }
            text.clear();
            entry.lastKeyMs = 0;
            return EntryResult::cancelled;
        case 8:
            // With no text, backspace, Enter and escape are reported as not used, so the caller
            // can tell them from keys the entry took.
            if (text.empty()) {
                return EntryResult::notUsed;
            }
            text.pop_back();
            return edited(entry, nowMs);
        case U'+':
        case U'-': {
            const char16_t sign = static_cast<char16_t>(ch);
            if (text.empty()) {
                text.push_back(sign);
            } else if (isSign(text.front())) {
                // A sign typed at any point lands at the front: "12" then '-' gives "-12", and '+'
                // then makes it "+12". Replacing a sign needs no room, while inserting one does.
                text.front() = sign;
            } else if (text.size() < entryMaxLength) {
                text.insert(text.begin(), sign);
            }
            return edited(entry, nowMs);
        }
        case U'.':
            if (text.find(u'.') == std::u16string::npos && text.size() < entryMaxLength) {
                // A leading zero is supplied, so '-' then '.' gives "-0.". A second point is
                // swallowed without changing the text.
                if (text.empty() || (text.size() == 1 && isSign(text.front()))) {
                    text.push_back(u'0');
                }
                text.push_back(u'.');
            }
            return edited(entry, nowMs);
        default:
            if (ch >= U'0' && ch <= U'9') {
                if (text.size() < entryMaxLength) {
                    text.push_back(static_cast<char16_t>(ch));
                }
                return edited(entry, nowMs);
            }
            return EntryResult::notUsed;
    }
}

EntryResult onEntryKeyDown(ValueEntry& entry, std::uint32_t virtualKey, std::uint64_t nowMs) {
    if (entry.target < 0) {
        return EntryResult::notUsed;
    }
    char32_t ch = 0;
    // Virtual key codes for the top-row digits equal their ASCII codes; numpad digits are shifted,
    // so 0x65 becomes '5'.
    if (virtualKey >= '0' && virtualKey <= '9') {
        ch = virtualKey;
    } else if (virtualKey >= vk::numpad0 && virtualKey <= vk::numpad0 + 9) {
        ch = U'0' + (virtualKey - vk::numpad0);
    } else {
        switch (virtualKey) {
            case vk::back: ch = 8; break;
            case vk::enter: ch = U'\r'; break;
            case vk::escape: ch = 27; break;
            case vk::add:
            case vk::oemPlus: ch = U'+'; break;
            case vk::subtract:
            case vk::oemMinus: ch = U'-'; break;
            case vk::decimal:
            case vk::oemPeriod: ch = U'.'; break;
            default: return EntryResult::notUsed;
        }
    }
    return typeEntryCharacter(entry, ch, nowMs);
}

EntryResult handleHostKey(ValueEntry& entry, std::int32_t character, std::intptr_t vstKeyCode,
                          std::uint64_t nowMs) {
    if (entry.target < 0) {
        return EntryResult::notUsed;
    }
    char32_t ch = 0;
    // The key code decides first, and the character counts only when the code is none of those
    // listed.
    if (vstKeyCode >= vstKey::numpad0 && vstKeyCode <= vstKey::numpad9) {
        ch = static_cast<char32_t>(U'0' + (vstKeyCode - vstKey::numpad0));
    } else {
        switch (vstKeyCode) {
            case vstKey::back: ch = 8; break;
            case vstKey::enter:
            case vstKey::keypadEnter: ch = U'\r'; break;
            case vstKey::escape: ch = 27; break;
            case vstKey::add: ch = U'+'; break;
            case vstKey::subtract: ch = U'-'; break;
            case vstKey::decimal: ch = U'.'; break;
            default:
                // The range check comes before the cast, which would turn a negative character
                // into a huge code.
                if (character < 1 || character > 127) {
                    return EntryResult::notUsed;
                }
                ch = static_cast<char32_t>(character);
                break;
        }
    }
    return typeEntryCharacter(entry, ch, nowMs);
}

std::optional<float> entryNumber(const std::u16string& text) {
    if (text.empty() || (text.size() == 1 && (isSign(text[0]) || text[0] == u'.'))) {
        return std::nullopt;
    }
    // The text holds only digits, signs and points: narrowing is exact.
    std::string narrow;
    for (const char16_t c : text) {
        if (c > 127) {
            return std::nullopt;
        }
        narrow.push_back(static_cast<char>(c));
    }
    const char* p = narrow.data();
    const char* const end = p + narrow.size();
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading '+'. "-0.5" is
    // read as 0.5 and negated on return.
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    float value = 0.0f;
    // from_chars reads the longest number at the front and never looks at the locale.
    const auto result = std::from_chars(p, end, value, std::chars_format::fixed);
    // A number too large for a float sets ec, so it gives nothing, not infinity.
    if (result.ec != std::errc{} || result.ptr == p || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}
