/*
 * Opens the plug-in module and its fault-injection build from the running program's folder, each
 * once on first request, and looks up their exported functions by name.
 */
#include "module_loader.h"

#include <cstdio>

#include "platform/plugin_module.h"

namespace testhost {

std::string pluginModuleFileName() { return ownPluginFileName(); }

void* LoadedModule::symbol(const char* name) const {
    return module != nullptr ? moduleSymbol(*module, name) : nullptr;
}

namespace {
LoadedModule loadBesideSelf(const std::string& fileName) {
    // Opened once and never closed: instances and their threads may outlive any test.
    auto* module = new PluginModule;
    openPluginModule(*module, programFolder() + fileName);
    // A failed load is only printed: the result still holds a non-null PluginModule.
    if (module->entry == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", fileName.c_str(), module->error.c_str());
    }
    return LoadedModule{module};
}

std::string faultModuleFileName() {
    const std::string shipped = ownPluginFileName();
    // The suffix goes in before the last dot, so "VevovuZezarod.so" becomes
    // "VevovuZezarodFaults.so"; the name must contain a dot, or the second substr throws.
    const std::size_t dot = shipped.find_last_of('.');
    return shipped.substr(0, dot) + "Faults" + shipped.substr(dot);
}
}  // namespace

const LoadedModule& pluginModule() {
    static const LoadedModule module = loadBesideSelf(pluginModuleFileName());
    return module;
}

const LoadedModule& faultInjectionModule() {
    static const LoadedModule module = loadBesideSelf(faultModuleFileName());
    return module;
}

EntryPoint moduleEntry(const char* name) { return reinterpret_cast<EntryPoint>(pluginModule().symbol(name)); }

}  // namespace testhost
