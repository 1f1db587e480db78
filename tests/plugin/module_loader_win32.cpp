/*
 * Loads the test modules from the folder of the running executable, so the result does not depend
 * on the working directory. Each accessor loads its module on first use and keeps the outcome,
 * even a failed one, whose symbol lookups then give null.
 */
#include <windows.h>

#include <cstdio>

#include "module_loader.h"

namespace testhost {

std::string pluginModuleFileName() { return "VevovuZezarod.dll"; }

void* LoadedModule::symbol(const char* name) const {
    return handle != nullptr ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)) : nullptr;
}

namespace {
LoadedModule loadBesideSelf(const wchar_t* fileName) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    // The +1 keeps the separator; without one, npos + 1 wraps to 0 and the bare file name remains.
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + fileName;
    LoadedModule loaded{LoadLibraryW(path.c_str())};
    if (loaded.handle == nullptr) {
        std::fprintf(stderr, "cannot load the module: error %lu\n", GetLastError());
    }
    return loaded;
}
}  // namespace

const LoadedModule& pluginModule() {
    static const LoadedModule module = loadBesideSelf(L"VevovuZezarod.dll");
    return module;
}

const LoadedModule& faultInjectionModule() {
    static const LoadedModule module = loadBesideSelf(L"VevovuZezarodFaults.dll");
    return module;
}

EntryPoint moduleEntry(const char* name) { return reinterpret_cast<EntryPoint>(pluginModule().symbol(name)); }

}  // namespace testhost
