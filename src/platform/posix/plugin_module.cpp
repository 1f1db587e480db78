#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include "platform/plugin_module.h"

PluginModule::~PluginModule() {
    if (handle != nullptr) {
        dlclose(handle);
    }
}

void openPluginModule(PluginModule& module, const std::string& path) {
    // As hosts open it: local symbols, lazy binding. A path without a slash would make
    // dlopen search the library path instead of the named file.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    module.handle = dlopen(name.c_str(), RTLD_LOCAL | RTLD_LAZY);
    if (module.handle == nullptr) {
        const char* why = dlerror();
        module.error = why != nullptr ? why : "dlopen failed";
        return;
    }
    for (const char* symbol : {"VSTPluginMain", "main"}) {
        if (void* address = dlsym(module.handle, symbol); address != nullptr) {
            module.entry = reinterpret_cast<PluginEntry>(address);
            return;
        }
    }
    module.error = "it exports no VST 2 entry point (VSTPluginMain or main)";
}

void* moduleSymbol(const PluginModule& module, const char* name) {
    return module.handle != nullptr ? dlsym(module.handle, name) : nullptr;
}

bool isReadableMemory(const void* address, std::size_t bytes) {
    // The kernel checks the range: writing it into a pipe fails with EFAULT where it cannot
    // be read, and nothing faults in this process.
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return address != nullptr;   // no pipe to ask with: only the obvious case is known
    }
    const ssize_t written = write(ends[1], address, bytes);
    close(ends[0]);
    close(ends[1]);
    return written == static_cast<ssize_t>(bytes);
}

std::string programFolder() {
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path =
        length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
    return path.substr(0, path.find_last_of('/') + 1);
}

const char* ownPluginFileName() { return "VevovuZezarod.so"; }
