// Stands in for the developer's Python interpreter: records which copy was started and with
// which command line into the file VZ_FAKE_PYTHON_LOG names, then ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
    const wchar_t* log = _wgetenv(L"VZ_FAKE_PYTHON_LOG");
    if (log == nullptr) {
        return 1;
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::FILE* file = _wfopen(log, L"ab");
    if (file == nullptr) {
        return 1;
    }
    std::fprintf(file, "%ls\n%ls\n", self, GetCommandLineW());
    std::fclose(file);
    return 0;
}
