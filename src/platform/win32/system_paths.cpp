#include "platform/system_paths.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

std::string suiteAppDataFolder() {
    // The folder comes from APPDATA through the C run-time, as for every other per-user file of
    // the plug-in (the shell's own answer is the same folder; the variable lets a test
    // profile stand in). The settings paths are ANSI.
    const wchar_t* folder = _wgetenv(L"APPDATA");
    if (folder == nullptr || folder[0] == L'\0') {
        return {};
    }
    const int bytes = WideCharToMultiByte(CP_ACP, 0, folder, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) {
        return {};
    }
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, folder, -1, out.data(), bytes, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(bytes - 1));
    return out;
}

std::string readProfileString(const std::string& file, const char* section, const char* key,
                              int bufferBytes) {
    std::vector<char> value(static_cast<std::size_t>(bufferBytes > 0 ? bufferBytes : 1), '\0');
    GetPrivateProfileStringA(section, key, "", value.data(), static_cast<DWORD>(value.size()),
                             file.c_str());
    value.back() = '\0';
    return value.data();
}

bool pathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ownModulePath() {
    // The module that holds this function; its reference count stays as it is.
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&ownModulePath), &module)) {
        return {};
    }
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string hostProgramPath() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}
