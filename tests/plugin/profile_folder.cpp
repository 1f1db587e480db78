/*
 * Redirects the profile variable at two levels: one temporary folder for the whole process, and a
 * fresh one for each ProfileFolder. An object saves the current settings, points the variable at
 * its own folder, and on destruction puts the settings back before deleting that folder.
 */
#include "profile_folder.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/environment.h"

namespace testhost {

namespace {
#ifdef _WIN32
constexpr const char* variable = "APPDATA";
#else
constexpr const char* variable = "XDG_CONFIG_HOME";
#endif
// Keeps folder names apart within the process when two clock stamps are equal.
std::atomic<int> counter{0};

// Copies the text, because a later change to the environment may invalidate getenv's pointer;
// nullopt keeps an unset variable distinct from an empty one.
std::optional<std::string> currentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char* name, const std::optional<std::string>& value) {
    setEnvironmentVariable(name, value ? value->c_str() : nullptr);
}

std::filesystem::path freshFolder() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
           ("vz-profile-" + std::to_string(stamp) + "-" + std::to_string(counter.fetch_add(1)));
    std::filesystem::create_directories(folder);
    return folder;
}

// The profile of the whole test process, removed when it ends.
struct ProcessProfile {
    std::filesystem::path root = freshFolder();
    ProcessProfile() { setEnvironmentVariable(variable, root.string().c_str()); }
    ~ProcessProfile() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};
}  // namespace

// The static makes repeated calls harmless: the first one redirects, and removal waits for process
// exit.
void isolateProfile() { static const ProcessProfile processProfile; }

ProfileFolder::ProfileFolder() {
    // Must come before the save, so that the value restored later is the process's temporary
    // folder and not the real profile.
    isolateProfile();
    savedFolder = currentValue(variable);
    savedHome = currentValue("HOME");
    root = freshFolder();
    pointAt(root.string().c_str());
}

ProfileFolder::~ProfileFolder() {
    restore(variable, savedFolder);
#ifndef _WIN32
    restore("HOME", savedHome);
#endif
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::filesystem::path ProfileFolder::vaultFile() const {
    return root / "VeloraAudio" / "CrashVault" / "VevovuZezarod_session.chnk";
}

void ProfileFolder::pointAt(const char* folder) {
    setEnvironmentVariable(variable, folder);
#ifndef _WIN32
    if (folder == nullptr) {
        setEnvironmentVariable("HOME", nullptr);   // no fallback either
    }
#endif
}

}  // namespace testhost
