#include "platform/private_profile.h"

#include <cstddef>

#include "platform/ascii_text.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string privateProfileValue(std::string_view text, std::string_view section,
                                std::string_view key, int bufferBytes) {
    if (bufferBytes <= 0) {
        return {};
    }
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line =
            trimmed(end == std::string_view::npos ? text : text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[') {
            // The name runs to the last ']' of the line; a line without one is an ordinary line.
            if (const std::size_t close = line.rfind(']'); close != std::string_view::npos) {
                inSection = equalsIgnoringCase(trimmed(line.substr(1, close - 1)), section);
                continue;
            }
        }
        if (!inSection) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || !equalsIgnoringCase(trimmed(line.substr(0, equals)), key)) {
            continue;
        }
        std::string_view value = trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value.substr(0, static_cast<std::size_t>(bufferBytes - 1)));
    }
    return {};
}
