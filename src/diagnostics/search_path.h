#pragma once

#include <filesystem>

// The first folder of a search-path value (entries split by ';' on Windows, ':' elsewhere)
// that holds fileName. Only absolute entries count: an empty, "." or otherwise relative entry
// would resolve against the current folder, which belongs to whatever program loaded us.
// Empty when none holds it.
std::filesystem::path findOnSearchPath(const std::filesystem::path::string_type& searchPath,
                                       const std::filesystem::path& fileName);
