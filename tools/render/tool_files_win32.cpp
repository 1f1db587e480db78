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

namespace {

// The names the system keeps for devices in every folder, with or without an extension:
// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9 (and the console's CONIN$ and CONOUT$).
bool isDeviceName(const std::string& name) {
    std::string base = name.substr(name.find_last_of("/\\:") == std::string::npos ? 0 : name.find_last_of("/\\:") + 1);
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    for (char& c : base) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$") {
        return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

}   // namespace

OutputPlace outputPlaceOf(const std::string& name) {
    OutputPlace place;
    place.path = name;
    if (isDeviceName(name)) {
        place.kind = OutputKind::stream;
        return place;
    }
    const DWORD attributes = GetFileAttributesW(widen(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return place;   // a new file
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        place.kind = OutputKind::refused;
        place.refusal = "it is a folder";
        return place;
    }
    // A symbolic link: the file it leads to is written, and the link stays.
    HANDLE file = CreateFileW(widen(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return place;   // what the write then says is the clearer message
    }
    const DWORD type = GetFileType(file);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        std::wstring resolved(32768, L'\0');
        const DWORD length = GetFinalPathNameByHandleW(file, resolved.data(), 32768, FILE_NAME_NORMALIZED);
        if (length > 0 && length < 32768) {
            resolved.resize(length);
            place.path = narrow(resolved);
        }
    }
    CloseHandle(file);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        place.kind = OutputKind::stream;
    }
    return place;
}

std::string scratchFilePath() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        return {};
    }
    return narrow((folder / (L".vevovu-render-" + std::to_wstring(GetCurrentProcessId()) + L".partial")).wstring());
}
