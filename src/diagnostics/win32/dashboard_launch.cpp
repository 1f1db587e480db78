/*
 * Tells whether developer mode applies and starts the dashboard script as a separate process,
 * giving up quietly when PATH or the interpreter is missing.
 */
#include "diagnostics/win32/dashboard_launch.h"

#include <windows.h>

#include <cstdlib>

#include "diagnostics/feedback_texts.h"
#include "diagnostics/search_path.h"
#include "diagnostics/win32/byte_text.h"

bool developerFolderPresent() { return GetFileAttributesA(feedbackText::developerFolder) != INVALID_FILE_ATTRIBUTES; }

bool startFeedbackDashboard() {
    const wchar_t* searchPath = _wgetenv(L"PATH");
    if (searchPath == nullptr) {
        return false;
    }
    const std::filesystem::path python = findOnSearchPath(searchPath, feedbackText::dashboardInterpreter);
    if (python.empty()) {
        return false;
    }
    // The interpreter is named in full, so CreateProcess searches nothing itself.
    std::wstring commandLine = L"\"" + python.wstring() + L"\" \"" + widenBytes(feedbackText::dashboardScript) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The command line is passed as a writable buffer because CreateProcessW may change it. It
    // repeats the interpreter since a program expects its own name as the first argument.
    if (!CreateProcessW(python.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    // Closing both handles leaves the process running; keeping them would leak two per start.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
