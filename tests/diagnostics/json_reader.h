#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A small strict JSON reader for checking what the report and the relay write: the whole
// text must be one value (RFC 8259 grammar, no trailing commas, no control characters inside
// strings). Numbers are kept as their text.
namespace testjson {

struct Value {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    std::string text;                          // string contents (unescaped), number or literal text
    std::vector<Value> items;                  // array
    std::vector<std::pair<std::string, Value>> members;   // object, in order

    const Value* member(std::string_view name) const {
        for (const auto& [key, value] : members) {
            if (key == name) {
                return &value;
            }
        }
        return nullptr;
    }
};

// The parsed value; nothing when text is not exactly one valid JSON value.
std::optional<Value> parse(std::string_view text);

}  // namespace testjson
