#include <windows.h>

#include <cstring>

#include "platform/wide_text.h"
#include "render/stop_cleanup.h"

namespace {

constexpr std::size_t nameUnits = 32768;   // the longest name the file calls take
wchar_t armedName[nameUnits];
volatile LONG armed = 0;

void removeArmed() {
    if (armed != 0) {
        DeleteFileW(armedName);
    }
}

BOOL WINAPI onConsoleStop(DWORD) {
    removeArmed();
    return FALSE;   // and on to the default handler, which ends the process
}

LONG WINAPI onFault(EXCEPTION_POINTERS*) {
    removeArmed();
    const char text[] =
        "vevovu-render: stopped by a fault, most likely inside the plug-in; no output was "
        "written\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, sizeof text - 1, &written, nullptr);
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

}   // namespace

void installStopCleanup() {
    SetConsoleCtrlHandler(onConsoleStop, TRUE);
    SetUnhandledExceptionFilter(onFault);
    // No message box for a fault: the tool runs unattended.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

bool armStopCleanup(const std::string& name) {
    const std::wstring wide = widen(name);
    if (wide.size() >= nameUnits) {
        return false;
    }
    armed = 0;
    std::memcpy(armedName, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    armed = 1;
    return true;
}

void disarmStopCleanup() { armed = 0; }
