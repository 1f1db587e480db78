/*
 * Walks the search path from left to right and returns the first match, so earlier entries win as
 * they do in a shell.
 */
#include "diagnostics/search_path.h"

std::filesystem::path findOnSearchPath(const std::filesystem::path::string_type& searchPath,
                                       const std::filesystem::path& fileName) {
    using Text = std::filesystem::path::string_type;
#ifdef _WIN32
    constexpr auto separator = L';';
    constexpr auto quote = L'"';
#else
    constexpr auto separator = ':';
    constexpr auto quote = '"';
#endif
    std::size_t start = 0;
    // Equality lets an empty last entry through; the step past it then ends the loop.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(separator, start);
        if (end == Text::npos) {
            end = searchPath.size();
        }
        Text entry = searchPath.substr(start, end - start);
        // An entry may be quoted as a whole; the size test keeps a lone quote from counting as
        // both ends.
        if (entry.size() >= 2 && entry.front() == quote && entry.back() == quote) {
            entry = entry.substr(1, entry.size() - 2);
        }
        const std::filesystem::path folder(entry);
        std::error_code ignored;
        // With the error code, a folder that cannot be examined counts as no match instead of
        // throwing.
        if (!entry.empty() && folder.is_absolute() && std::filesystem::is_regular_file(folder / fileName, ignored)) {
            return folder / fileName;
        }
        start = end + 1;
    }
    return {};
}
