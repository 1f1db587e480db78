#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// At most one relay notice per machine in 12 hours. The file
// <application data>/VeloraAudio/feedback_cooldown.dat holds one decimal integer: the time of
// the last allowed send, in seconds since 1970-01-01 UTC.

constexpr std::int64_t feedbackCooldownSeconds = 12 * 3600;

// The wait left after a send at lastSend, seen at now; nothing when a send is allowed. No
// earlier send (0, negative) and a clock that went backwards both allow one.
std::optional<std::int64_t> cooldownRemaining(std::int64_t lastSend, std::int64_t now);

std::filesystem::path feedbackCooldownPath();   // empty without an application-data folder

// True: a send is allowed at nowSeconds and the period has been restarted (the file now holds
// nowSeconds). False: remainingSeconds holds the wait. A missing or unreadable file counts as
// no earlier send; without an application-data folder a send is allowed and nothing written.
bool checkFeedbackCooldown(std::int64_t& remainingSeconds, std::int64_t nowSeconds);
