/*
 * Parses JSON by recursive descent: one cursor moves forward over the text, and value() calls
 * itself for object members and array items. A failure at any depth is handed up as false and
 * turns into an empty result in parse(), so callers never see a half-filled tree. The finished
 * tree owns its strings, so the text need only live for the duration of the call.
 */
#include "json_reader.h"

#include <cctype>

namespace testjson {

namespace {

// The cursor never passes text.size(); literal() relies on this, since substr throws when it
// starts beyond the end. A failed rule may leave the cursor inside a token, so a Reader is not
// used again after a failure.
struct Reader {
    std::string_view text;
    std::size_t at = 0;

    void skipBlanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
            ++at;
        }
    }
    // Blanks are skipped even when c does not follow. That is harmless, because blanks are allowed
    // wherever this is called.
    bool take(char c) {
        skipBlanks();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Moves only on a full match and does not look at what follows. In "truex" the word matches,
    // and the x is refused by the caller, which wants a comma, a closing bracket or the end.
    bool literal(std::string_view word) {
        if (text.substr(at, word.size()) == word) {
            at += word.size();
            return true;
        }
        return false;
    }

    // Appends to out without clearing it, so callers pass an empty string.
    bool string(std::string& out) {
        if (!take('"')) {
            return false;
        }
        while (at < text.size()) {
            const char c = text[at++];
            if (c == '"') {
                return true;
            }
            // Without the cast, bytes of UTF-8 text could be negative as char and would be refused
            // as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at >= text.size()) {
                return false;
            }
            const char e = text[at++];
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    if (at + 4 > text.size()) {
                        return false;
                    }
                    // All four digits are checked before the cursor moves. A surrogate pair is two
                    // escapes and so yields two question marks.
                    for (int i = 0; i < 4; ++i) {
                        if (!std::isxdigit(static_cast<unsigned char>(text[at + i]))) {
                            return false;
                        }
                    }
                    out += "?";   // the reports never need the code point itself
                    at += 4;
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    bool number(std::string& out) {
        const std::size_t start = at;
        if (at < text.size() && text[at] == '-') {
            ++at;
        }
        // Takes a run of digits and fails when there is none, which refuses "-", "1." and "1e+".
        const auto digits = [this] {
            const std::size_t from = at;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
                ++at;
            }
            return at > from;
        };
        // A leading zero is the whole integer part. "012" ends after the 0, and the caller then
        // stumbles over the 1.
        if (at < text.size() && text[at] == '0') {
            ++at;
        } else if (!digits()) {
            return false;
        }
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (!digits()) {
                return false;
            }
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
                ++at;
            }
            if (!digits()) {
                return false;
            }
        }
        // The spelling is kept, so "2.50" is not rounded or shortened.
        out = std::string(text.substr(start, at - start));
        return true;
    }

    bool value(Value& out, int depth) {
        // Bounds the recursion and with it the stack. The outermost value has depth 0, so 65
        // levels pass and the next one fails.
        if (depth > 64) {
            return false;
        }
        skipBlanks();
        if (at >= text.size()) {
            return false;
        }
        const char c = text[at];
        if (c == '{') {
            out.kind = Value::Kind::object;
            ++at;
            // The empty object is settled here because the loop demands a member on each round.
            // For the same reason a trailing comma fails: after it, string() finds the brace where
            // a quote must be.
            if (take('}')) {
                return true;
            }
            do {
                std::string key;
                Value member;
                skipBlanks();
                if (!string(key) || !take(':') || !value(member, depth + 1)) {
                    return false;
                }
                // A repeated key is kept as a second entry; Value::member returns the first.
                out.members.emplace_back(std::move(key), std::move(member));
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            out.kind = Value::Kind::array;
            ++at;
            if (take(']')) {
                return true;
            }
            do {
                Value item;
                if (!value(item, depth + 1)) {
                    return false;
                }
                out.items.push_back(std::move(item));
            } while (take(','));
            return take(']');
        }
        if (c == '"') {
            out.kind = Value::Kind::string;
            return string(out.text);
        }
        if (literal("true") || literal("false")) {
            out.kind = Value::Kind::boolean;
            return true;
        }
        // Null is the kind a new Value starts with, so nothing is set.
        if (literal("null")) {
            return true;
        }
        // Whatever is left must be a number. A stray character such as ']' after a comma in an
        // array ends here and fails for want of a digit.
        out.kind = Value::Kind::number;
        return number(out.text);
    }
};

}  // namespace

std::optional<Value> parse(std::string_view text) {
    Reader reader{text};
    Value value;
    if (!reader.value(value, 0)) {
        return std::nullopt;
    }
    // Blanks may follow the value, but nothing else: "{} x" is refused.
    reader.skipBlanks();
    if (reader.at != text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace testjson
