// A stand-in for the suite updater: writes the path it runs from and its arguments, one per
// line (UTF-8), to the file named by VZ_UPDATER_RECORD, so a test can see what was started
// and with which command line. The record appears whole (written aside, then renamed).
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? static_cast<std::size_t>(bytes) : 1u, '\0');
    if (bytes > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    }
    out.resize(out.size() - 1);
    return out;
}

}  // namespace

int main() {
    wchar_t record[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VZ_UPDATER_RECORD", record, MAX_PATH) == 0) {
        return 2;
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string text = utf8(self) + "\n";
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        text += utf8(arguments[i]) + "\n";
    }
    const std::wstring aside = std::wstring(record) + L".partial";
    HANDLE file = CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 3;
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(aside.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
