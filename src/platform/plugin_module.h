#pragma once

#include <cstddef>
#include <string>

#include "vst2/vst2_abi.h"

// A VST 2 module opened the way hosts open it (dlopen/dlsym, LoadLibraryW/GetProcAddress).
using PluginEntry = vst2::AEffect* (*)(vst2::HostCallback);

struct PluginModule {
    void* handle = nullptr;
    PluginEntry entry = nullptr;
    std::string error;   // why opening failed, in the system's words

    PluginModule() = default;
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;
    ~PluginModule();
};

// Opens the module and looks up its entry point: VSTPluginMain, else main, as hosts do.
// On failure `entry` stays null and `error` says why.
void openPluginModule(PluginModule& module, const std::string& path);

// Another exported function of an open module; null when it exports none of that name.
void* moduleSymbol(const PluginModule& module, const char* name);

// Whether `bytes` from `address` can be read without a fault: a host checks a descriptor a
// module hands over before it reads it. Mapped memory that holds garbage still passes.
bool isReadableMemory(const void* address, std::size_t bytes);

// The folder of the running program, with a trailing separator.
std::string programFolder();

// The file name of our plug-in on this platform.
const char* ownPluginFileName();
