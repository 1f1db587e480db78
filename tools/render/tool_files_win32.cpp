#include <windows.h>

#include <shellapi.h>

#include "platform/wide_text.h"
#include "render/tool_files.h"

std::vector<std::string> commandLineWords(int, char**) {
    // argv went through the ANSI code page, which loses every character outside it.
    std::vector<std::string> words;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return words;
    }
    for (int i = 1; i < count; ++i) {
        words.push_back(narrow(wide[i]));
    }
    LocalFree(wide);
    return words;
}

std::filesystem::path toolPath(const std::string& name) { return widen(name); }

namespace {

// The volume serial number and file index: the one identity of a file, whatever its name.
bool identityOf(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
    // No access asked, every sharing mode allowed and folders too: only the identity is read.
    HANDLE file =
        CreateFileW(widen(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return ok;
}

}   // namespace

bool sameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return identityOf(a, first) && identityOf(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}
