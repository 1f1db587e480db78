#pragma once

#include <string>

constexpr std::size_t shieldLogTailBytes = 1200;

// The end of the host shield's log, <application data>/VeloraAudio/CrashReports/
// host_shield_log.txt: its last 1200 bytes as they are. "None" without an application-data
// folder, "None (Zero Faults)" when the file is missing or empty.
std::string readShieldLogTail();
