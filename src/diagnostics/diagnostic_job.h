#pragma once

#include <cstdint>
#include <string>

// What one capture hands to the relay thread; the thread owns it once started.
struct DiagnosticJob {
    std::string pluginName;
    std::string pluginVersion;
    std::string host;
    std::string relayUrl;      // the configured relay's base URL; empty when none is set
    std::string machineId;     // 24 lower-case hexadecimal digits
    std::string reportId;
    std::string escapedLog;    // the shield-log tail after jsonEscape
    std::uint8_t developerMode = 0;
    std::uint8_t sendAllowed = 0;   // the 12-hour check allowed a relay notice
    void* moduleHandle = nullptr;   // a counted reference to our own module, or null
};
