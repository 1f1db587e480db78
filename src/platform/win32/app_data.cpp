#include "platform/app_data.h"

#include <cstdlib>

std::filesystem::path appDataFolder() {
    // Read through the C runtime, which also sees values a process set with _wputenv_s.
    const wchar_t* folder = _wgetenv(L"APPDATA");
    if (folder == nullptr || folder[0] == L'\0') {
        return {};
    }
    return folder;
}
