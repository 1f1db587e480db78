/*
 * Escapes text in a single pass over its bytes: a branch appends a replacement or the byte itself,
 * and a byte that matches none adds nothing.
 */
#include "diagnostics/json_escape.h"

std::string jsonEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "  ";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out.push_back(c);
        }
    }
    return out;
}
