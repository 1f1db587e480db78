#pragma once

// Text to and from the UTF-16 the Windows file, module and window calls take. Windows only
// (built into the platform library there): elsewhere a wide character is not a UTF-16 unit.
// The 8-bit form is UTF-8, extended as WTF-8 does so that any UTF-16 name survives the round
// trip: a lone surrogate, which Windows allows in file names, is carried as its own
// three-byte sequence instead of being lost to U+FFFD.
#include <string>

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& wide);
