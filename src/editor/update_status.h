#pragma once

#include <cstdint>
#include <string>

struct WidenerPlugin;

// The update client's state as the badge and the banner show it.
enum class UpdateState : std::uint8_t { Idle, UpToDate, UpdateAvailable, CheckFailed };

struct UpdateStatus {
    UpdateState state = UpdateState::Idle;
    std::string installedVersion;
    std::string latestVersion;
};

// What the instance's update client reports now. Until the client exists this is the idle
// state with the installed version.
UpdateStatus updateStatusOf(const WidenerPlugin& plugin);
