/*
 * Finds the running program's folder through /proc/self/exe, opens the plug-in module or its
 * fault-injection build there on first request, and resolves exports with dlsym.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "module_loader.h"

namespace testhost {

std::string pluginModuleFileName() { return "VevovuZezarod.so"; }

void* LoadedModule::symbol(const char* name) const { return handle != nullptr ? dlsym(handle, name) : nullptr; }

namespace {
LoadedModule loadBesideSelf(const std::string& fileName) {
    char self[PATH_MAX] = {};
    // readlink writes no terminator and returns -1 on failure, so the string below is built from
    // the length.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
    // Keeps everything up to the last slash; for an empty path, npos + 1 wraps to 0 and dlopen
    // gets the bare file name.
    path = path.substr(0, path.find_last_of('/') + 1) + fileName;
    // As hosts open it: local symbols, lazy binding.
    LoadedModule loaded{dlopen(path.c_str(), RTLD_LOCAL | RTLD_LAZY)};
    if (loaded.handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    }
    return loaded;
}
}  // namespace

const LoadedModule& pluginModule() {
    static const LoadedModule module = loadBesideSelf(pluginModuleFileName());
    return module;
}

const LoadedModule& faultInjectionModule() {
    static const LoadedModule module = loadBesideSelf("VevovuZezarodFaults.so");
    return module;
}

EntryPoint moduleEntry(const char* name) { return reinterpret_cast<EntryPoint>(pluginModule().symbol(name)); }

}  // namespace testhost
