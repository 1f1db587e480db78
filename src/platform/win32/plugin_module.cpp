/*
 * Loads a plug-in library, finds its entry point and answers queries about memory and the
 * program's own folder. Opening leaves either an entry or an error text in the module, and the
 * destructor unloads whatever handle was obtained, even when no entry was found.
 */
#include <windows.h>

#include <string>

#include "platform/plugin_module.h"
#include "platform/wide_text.h"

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
    // The order matters: main is taken only if VSTPluginMain is not exported.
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

bool isReadableMemory(const void* address, std::size_t bytes) {
    if (address == nullptr) {
        return false;
    }
    const auto* at = static_cast<const char*>(address);
    const char* const end = at + bytes;
    constexpr DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    // One query covers a whole region, so the walk jumps to its end. For 32 bytes from 0x1FF0 with
    // a region ending at 0x2000, a second query starts there.
    while (at < end) {
        MEMORY_BASIC_INFORMATION region{};
        // A guard page also carries a readable protection value, so the mask alone would accept
        // it.
        if (VirtualQuery(at, &region, sizeof region) == 0 || region.State != MEM_COMMIT ||
            (region.Protect & readable) == 0 || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
            return false;
        }
        at = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

std::string programFolder() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::string path = narrow(self);
    // Keeps the trailing separator. Without one, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.find_last_of("\\/") + 1);
}

const char* ownPluginFileName() { return "VevovuZezarod.dll"; }
