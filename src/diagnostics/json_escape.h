#pragma once

#include <string>
#include <string_view>

// The escaping of a JSON string value as the report and the relay notice use it: quote and
// backslash escaped, a line feed as \n, a tab as two spaces; carriage returns, other control
// bytes and every byte outside printable ASCII (so every byte of a non-ASCII character) are
// dropped. The result is always printable ASCII.
std::string jsonEscape(std::string_view text);
