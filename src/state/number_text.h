#pragma once

#include <cstddef>
#include <string>

// Number conversions that always use a full stop, whatever locale the host has set.

// "%.6f" of v into text (not terminated); returns the end of what it wrote.
constexpr std::size_t fixed6Bytes = 64;
char* writeFixed6(char (&text)[fixed6Bytes], float v);
// "%.6f" of v.
void appendFixed6(std::string& out, float v);
// The general form with six significant digits and no trailing zeros, as "%g" writes it.
void appendGeneral6(std::string& out, double v);

// Reads a decimal number at text[0..length) as the standard text-to-number conversion does
// in the C locale: leading blanks skipped, an optional sign, then as many characters as form
// a number; none gives 0. Hexadecimal forms are not read (no state text holds one). A value
// too large for a double reads as infinity, one too small as 0.
double readDecimal(const char* text, std::size_t length);
