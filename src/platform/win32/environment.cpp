#include "platform/environment.h"

#include <cstdlib>
#include <string>

namespace {
std::wstring widen(const char* text) {
    std::wstring out;
    for (; *text != '\0'; ++text) {
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*text)));
    }
    return out;
}
}  // namespace

void setEnvironmentVariable(const char* name, const char* value) {
    // The C runtime keeps its own copy of the environment: _wgetenv does not see
    // SetEnvironmentVariableW, so set it there. An empty value removes the variable.
    _wputenv_s(widen(name).c_str(), value == nullptr ? L"" : widen(value).c_str());
}
