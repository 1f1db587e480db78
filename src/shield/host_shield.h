#pragma once

#include <cstdint>

#include "platform/fault_guard.h"

// The host shield: every entry point through which a host or the window system enters the
// effect runs inside a fault guard, and a caught fault leaves one record in the per-user log
// <application data>/VeloraAudio/CrashReports/host_shield_log.txt.

// The plug-in the log's records name (the effect's own name, which the plug-in checks).
inline constexpr char shieldPluginName[] = "VevovuZezarod";

// The component names the log gives the guarded entry points.
namespace shieldComponent {
inline constexpr char editorWindow[] = "WidenerWndProc";
inline constexpr char dispatcher[] = "PluginDispatcher";
inline constexpr char setParameter[] = "PluginSetParameter";
inline constexpr char getParameter[] = "PluginGetParameter";
inline constexpr char processReplacing[] = "PluginProcessReplacing";
}  // namespace shieldComponent

// The log's text for an exception code ("UNKNOWN_EXCEPTION" for codes it does not name).
const char* shieldExceptionName(std::uint32_t code);

// Appends one record (a null component is "Unknown"). Runs inside fault handling, so it uses
// fixed static buffers and no heap of its own, and never raises. Writers of all instances
// share one flag: a second writer while one is busy skips its record. No application-data
// folder, folders that cannot be made or a file that cannot be opened: nothing is written.
void writeShieldLog(const char* component, const FaultRecord* fault);

// Runs work inside the shield's guard under the component's name: false when a fault was
// caught and logged.
template <typename Work>
bool shielded(const char* component, Work&& work) {
    return runGuarded(component, [](const char* name, const FaultRecord& fault) { writeShieldLog(name, &fault); },
                      work);
}
