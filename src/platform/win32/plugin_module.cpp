#include <windows.h>

#include "platform/win32/wide_text.h"

#include <string>

#include "platform/plugin_module.h"

namespace {

std::string narrow(const std::wstring& text) {
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(length > 0 ? static_cast<std::size_t>(length) : 1u, '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), length, nullptr, nullptr);
    }
    out.resize(out.size() - 1);
    return out;
}

}   // namespace

PluginModule::~PluginModule() {
    if (handle != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle));
    }
}

void openPluginModule(PluginModule& module, const std::string& path) {
    module.handle = LoadLibraryW(widen(path).c_str());
    if (module.handle == nullptr) {
        module.error = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return;
    }
    for (const char* symbol : {"VSTPluginMain", "main"}) {
        if (FARPROC address = GetProcAddress(static_cast<HMODULE>(module.handle), symbol);
            address != nullptr) {
            module.entry = reinterpret_cast<PluginEntry>(reinterpret_cast<void*>(address));
            return;
        }
    }
    module.error = "it exports no VST 2 entry point (VSTPluginMain or main)";
}

void* moduleSymbol(const PluginModule& module, const char* name) {
    return module.handle != nullptr
               ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module.handle), name))
               : nullptr;
}

std::string programFolder() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::string path = narrow(self);
    return path.substr(0, path.find_last_of("\\/") + 1);
}

const char* ownPluginFileName() { return "VevovuZezarod.dll"; }
