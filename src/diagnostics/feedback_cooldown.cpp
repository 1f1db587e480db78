/*
 * Limits how often a notice may go out by keeping the time of the last allowed one in a small text
 * file. The check reads that time, asks a rule without side effects whether a wait remains, and
 * writes the new time only when none does, so a refused attempt does not prolong the wait.
 */
#include "diagnostics/feedback_cooldown.h"

#include <cstdio>

#include "diagnostics/feedback_texts.h"
#include "platform/app_data.h"
#include "platform/file_io.h"
#include "state/suite_files.h"

namespace {

std::int64_t readLastSend(const std::filesystem::path& path) {
    std::FILE* file = openFile(path, "r");
    if (file == nullptr) {
        return 0;
    }
    long long last = 0;
    if (std::fscanf(file, "%lld", &last) != 1) {
        last = 0;
    }
    std::fclose(file);
    return last;
}

}  // namespace

std::optional<std::int64_t> cooldownRemaining(std::int64_t lastSend, std::int64_t now) {
    if (lastSend > 0 && now >= lastSend && now - lastSend < feedbackCooldownSeconds) {
        // A send at 1000 seen at 5000 leaves 1000 - 5000 + 43200 = 39200 seconds.
        return lastSend - now + feedbackCooldownSeconds;
    }
    return std::nullopt;
}

std::filesystem::path feedbackCooldownPath() {
    const std::filesystem::path appData = appDataFolder();
    if (appData.empty()) {
        return {};
    }
    return appData / suiteFiles::suiteFolder / feedbackText::cooldownFile;
}

bool checkFeedbackCooldown(std::int64_t& remainingSeconds, std::int64_t nowSeconds) {
    const std::filesystem::path path = feedbackCooldownPath();
    if (path.empty()) {
        return true;
    }
    // Opening with "w" below can create the file but not its folder.
    createFolders(path.parent_path());
    if (const auto remaining = cooldownRemaining(readLastSend(path), nowSeconds)) {
        remainingSeconds = *remaining;
        return false;
    }
    if (std::FILE* file = openFile(path, "w")) {
        std::fprintf(file, "%lld\n", static_cast<long long>(nowSeconds));
        std::fclose(file);
    }
    return true;
}
