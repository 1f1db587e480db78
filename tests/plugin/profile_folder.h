#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Points the per-user application-data folder (APPDATA on Windows, XDG_CONFIG_HOME on Linux)
// at a fresh temporary folder for the life of the object, so no test touches a real profile;
// the previous setting comes back afterwards.
namespace testhost {

struct ProfileFolder {
    std::filesystem::path root;

    ProfileFolder();
    ~ProfileFolder();
    ProfileFolder(const ProfileFolder&) = delete;
    ProfileFolder& operator=(const ProfileFolder&) = delete;

    std::filesystem::path vaultFile() const;
    // Points the variable at something else, or (null) leaves the process without any
    // application-data folder.
    static void pointAt(const char* folder);

private:
    std::optional<std::string> savedFolder;
    std::optional<std::string> savedHome;
};

// Every effect a test builds forms its session-file path, which creates folders: the first
// one in a process moves the profile to a temporary folder for the rest of the process.
void isolateProfile();

}  // namespace testhost
