/*
 * Resolves the test module's exports once into a shared table of typed pointers, and splits a
 * shield log into its records. The hooks come from the same loaded module as the entry point, so
 * they are meant for effects created through that entry.
 */
#include "editor_hooks.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace editortest {

const Hooks& Hooks::get() {
    static const Hooks hooks = [] {
        const testhost::LoadedModule& m = testhost::faultInjectionModule();
        Hooks h{};
        // The casts are unchecked, so each pointer type must match its export's signature.
        h.entry = reinterpret_cast<testhost::EntryPoint>(m.symbol("VSTPluginMain"));
        h.arm = reinterpret_cast<void (*)(int, int)>(m.symbol("vzFaultInjectionArm"));
        h.probe = reinterpret_cast<void (*)(vst2::AEffect*, EditorProbe*)>(
            m.symbol("vzFaultInjectionEditorProbe"));
        h.setMeter = reinterpret_cast<void (*)(vst2::AEffect*, float, float, float)>(
            m.symbol("vzFaultInjectionSetMeter"));
        h.setValue = reinterpret_cast<void (*)(vst2::AEffect*, int, float)>(
            m.symbol("vzFaultInjectionSetEditorValue"));
        h.setParticle =
            reinterpret_cast<void (*)(vst2::AEffect*, int, float, float, float, float, int)>(
                m.symbol("vzFaultInjectionSetParticle"));
        h.tripped =
            reinterpret_cast<int (*)(vst2::AEffect*)>(m.symbol("vzFaultInjectionShieldTripped"));
        h.resetShield =
            reinterpret_cast<void (*)(vst2::AEffect*)>(m.symbol("vzFaultInjectionResetShield"));
        return h;
    }();
    return hooks;
}

std::vector<std::string> shieldRecords(const std::filesystem::path& file) {
    // A file that cannot be opened leaves the text empty and gives no records.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> records;
    const std::string all = text.str();
    for (std::size_t at = all.find("[VELORA HOST SHIELD ACTIVE]"); at != std::string::npos;
         at = all.find("[VELORA HOST SHIELD ACTIVE]", at + 1)) {
        // With no blank line after the last record, find returns npos and substr runs to the end
        // of the text.
        records.push_back(all.substr(at, all.find("\n\n", at) - at));
    }
    return records;
}

}   // namespace editortest
