// The module's exported names. Built into the plug-in module only, never into the static
// library, since the name `main` would clash with a test program's own.
#include "plugin/effect_descriptor.h"

#ifdef _WIN32
#define VZ_EXPORT __declspec(dllexport)
#else
#define VZ_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// A failure to build the instance (memory) must not leave the library as an exception:
// the host gets null, which it takes as a failed load.
vst2::AEffect* enter(vst2::HostCallback hostCallback) noexcept {
    try {
        return createEffect(hostCallback);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

extern "C" {

VZ_EXPORT vst2::AEffect* VSTPluginMain(vst2::HostCallback hostCallback) { return enter(hostCallback); }

// Older hosts look the entry point up as `main`. A C++ function cannot be named main and
// return a pointer, so another name carries the symbol name through an assembler label.
VZ_EXPORT vst2::AEffect* vstPluginMainAsMain(vst2::HostCallback hostCallback) asm("main");
vst2::AEffect* vstPluginMainAsMain(vst2::HostCallback hostCallback) { return enter(hostCallback); }

VZ_EXPORT vst2::AEffect* main_plugin(vst2::HostCallback hostCallback) { return VSTPluginMain(hostCallback); }

}
