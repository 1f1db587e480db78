// Finding the dashboard's interpreter on the search path, never in the current folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "diagnostics/search_path.h"
#include "platform/file_io.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Checks how a program is looked up along a search path value: entries are tried in order, and
// entries that are not absolute are passed over. Each test builds its own folder tree through
// Folders, joins folder names with the platform's separator and passes the value straight to
// findOnSearchPath, so the real environment is not used. One test changes the current folder,
// which the whole process shares, and puts it back before its tree is deleted.
constexpr auto separator = L";";
#else
constexpr auto separator = ":";
#endif

struct Folders {
    // The clock count in the name keeps the trees of different tests and runs apart.
    fs::path root = fs::temp_directory_path() /
                    ("vz-search-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    Folders() { fs::create_directories(root); }
    ~Folders() {
        std::error_code ignored;
        // The overload with an error code is used because an exception leaving a destructor would
        // end the test program.
        fs::remove_all(root, ignored);
    }
    fs::path withProgram(const char* name) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        // A short text file is enough, as the lookup is expected to go by the file's presence and
        // not its content.
        writeWholeFile(folder / "python.exe", "program");
        return folder;
    }
};

TEST(SearchPath, FirstAbsoluteEntryHoldingTheProgramWins) {
    Folders folders;
    const fs::path empty = folders.root / "empty";
    fs::create_directories(empty);
    const fs::path first = folders.withProgram("first");
    const fs::path second = folders.withProgram("second");
    // The folder without the program comes first and must be skipped. Both later ones hold it, so
    // the order decides.
    const fs::path::string_type value = empty.native() + separator + first.native() + separator + second.native();
    EXPECT_EQ(findOnSearchPath(value, "python.exe"), first / "python.exe");
    EXPECT_EQ(findOnSearchPath(second.native(), "python.exe"), second / "python.exe");
    EXPECT_TRUE(findOnSearchPath(empty.native(), "python.exe").empty());
    EXPECT_TRUE(findOnSearchPath({}, "python.exe").empty());
}

TEST(SearchPath, RelativeAndEmptyEntriesNeverReachTheCurrentFolder) {
    Folders folders;
    const fs::path here = folders.withProgram("here");
    const fs::path saved = fs::current_path();
    fs::current_path(here);   // a python.exe right in the current folder
    // The value starts and ends with a separator, which gives an empty entry at each end. Taken
    // relative to the current folder, the empty entries and "." would find the python.exe lying
    // there.
    const fs::path::string_type value = fs::path::string_type() + separator + fs::path(".").native() + separator +
                                        fs::path("..").native() + separator + fs::path("here").native() + separator;
    EXPECT_TRUE(findOnSearchPath(value, "python.exe").empty());
    EXPECT_TRUE(findOnSearchPath(fs::path::string_type(), "python.exe").empty());
    const fs::path later = folders.withProgram("later");
    // The value already ends in a separator, so the appended folder is an entry of its own.
    // Skipped entries must not end the search.
    EXPECT_EQ(findOnSearchPath(value + later.native(), "python.exe"), later / "python.exe");
    // Has to come before folders is destroyed, or the process would be standing in the folder
    // being removed.
    fs::current_path(saved);
}

#ifdef _WIN32
TEST(SearchPath, QuotedEntriesAreUnquoted) {
    Folders folders;
    const fs::path quoted = folders.withProgram("with blank");
    EXPECT_EQ(findOnSearchPath(L"\"" + quoted.native() + L"\"", "python.exe"), quoted / "python.exe");
}
#endif

}  // namespace
