/*
 * Builds a path in a caller's fixed array and opens a file there for appending, without a string
 * object of its own. A path starts with the application-data folder and then grows one part at a
 * time.
 */
#include "platform/fixed_path.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

bool readAppDataFolder(FixedPath& path) {
    path[0] = L'\0';
    // Through the C run-time, which also sees values set with _wputenv_s.
    const wchar_t* folder = _wgetenv(L"APPDATA");
    if (folder == nullptr || folder[0] == L'\0' || std::wcslen(folder) >= fixedPathUnits) {
        return false;
    }
    std::wcscpy(path, folder);
    return true;
}

bool appendPathPart(FixedPath& path, const char* name) {
    const std::size_t length = std::wcslen(path);
    // The terminator needs a unit too: length 10 and a five-character name come to 16, which needs
    // an array of at least 17. A refusal leaves path unchanged.
    if (length + 1 + std::strlen(name) >= fixedPathUnits) {
        return false;
    }
    path[length] = L'\\';
    std::size_t at = length + 1;
    for (; *name != '\0'; ++name) {
        path[at++] = static_cast<wchar_t>(static_cast<unsigned char>(*name));
    }
    path[at] = L'\0';
    return true;
}

void createFolder(const FixedPath& path) { CreateDirectoryW(path, nullptr); }

std::FILE* openForAppend(const FixedPath& path) { return _wfopen(path, L"a"); }

bool toLocalTime(std::time_t t, std::tm& local) {
    const std::tm* converted = std::localtime(&t);   // the run-time keeps one per thread
    if (converted == nullptr) {
        return false;
    }
    local = *converted;
    return true;
}
