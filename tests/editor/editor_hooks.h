#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "module_loader.h"
#include "plugin/fault_injection.h"
#include "test_host.h"

// What the editor tests of every window system share: the test module's hooks into an
// instance's editor and the host shield's log records.
namespace editortest {

struct Hooks {
    testhost::EntryPoint entry;
    void (*arm)(int, int);
    void (*probe)(vst2::AEffect*, EditorProbe*);
    void (*setMeter)(vst2::AEffect*, float, float, float);
    void (*setValue)(vst2::AEffect*, int, float);
    void (*setParticle)(vst2::AEffect*, int, float, float, float, float, int);
    int (*tripped)(vst2::AEffect*);
    void (*resetShield)(vst2::AEffect*);

    static const Hooks& get();
};

// The records of a host shield log, each from its heading to the blank line after it.
std::vector<std::string> shieldRecords(const std::filesystem::path& file);

}   // namespace editortest
