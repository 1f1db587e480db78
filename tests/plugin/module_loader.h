#pragma once

#include <string>

#include "vst2/vst2_abi.h"
#include "test_host.h"

struct PluginModule;

// Loads the built plug-in module the way a host does (dlopen/dlsym, LoadLibraryW/
// GetProcAddress) from the folder of the running test program, where the build puts both.
namespace testhost {

struct LoadedModule {
    const PluginModule* module = nullptr;
    // Looks up an exported function; null when the module does not export it.
    void* symbol(const char* name) const;
};

// The module is loaded once per process and stays loaded.
const LoadedModule& pluginModule();
std::string pluginModuleFileName();
// The test build of the module, with fault-injection points and their exports
// (VevovuZezarodFaults), loaded once beside the shipped one.
const LoadedModule& faultInjectionModule();
// An exported entry point of the module (VSTPluginMain, main or main_plugin); null if absent.
EntryPoint moduleEntry(const char* name = "VSTPluginMain");

}  // namespace testhost
