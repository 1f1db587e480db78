#pragma once

#include <string>
#include <string_view>

// A UTF-16 text in the 8-bit form hosts show: the system's ANSI code page on Windows; on
// other systems ASCII, with '?' for any character outside it.
std::string toAnsiText(std::u16string_view text);
