#pragma once

#include <cstdint>
#include <string>

// The update check's outcome as the badge and the banner show it, read from the client's
// VeloraUpdateShield::UpdateState by the plug-in.
enum class BadgeState : std::uint8_t { Idle, UpToDate, UpdateAvailable, CheckFailed };

struct UpdateStatus {
    BadgeState state = BadgeState::Idle;
    std::string installedVersion;
    std::string latestVersion;
};

