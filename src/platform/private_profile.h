#pragma once

#include <string>
#include <string_view>

// Reads one value from the text of a private-profile (INI) file the way the Windows profile
// reader answers it, for systems that have none: section and key names match without regard
// to letter case; blanks around names and values are dropped; a value wrapped in a matching
// pair of single or double quotes loses them; the result is cut to bufferBytes - 1 bytes.
// A missing section or key, or a key without '=', gives the empty text.
std::string privateProfileValue(std::string_view text, std::string_view section,
                                std::string_view key, int bufferBytes);
