// Where the session vault lives: the per-user application-data folder, then
// VeloraAudio/CrashVault/<name>_session.chnk; forming the path creates the folders.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/environment.h"
#include "state/session_vault.h"

namespace {

namespace fs = std::filesystem;

// Makes an empty folder under the system's temporary one; the caller removes it. The tag keeps two
// folders apart even if both calls read the same clock value.
fs::path freshFolder(const char* tag) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path folder = fs::temp_directory_path() / (std::string("vz-") + tag + "-" + std::to_string(stamp));
    fs::create_directories(folder);
    return folder;
}

#ifdef _WIN32
TEST(SessionVaultPath, FollowsAppData) {
    const fs::path folder = freshFolder("appdata");
    setEnvironmentVariable("APPDATA", folder.string().c_str());
    EXPECT_EQ(sessionVaultPath("VevovuZezarod"), folder / "VeloraAudio" / "CrashVault" / "VevovuZezarod_session.chnk");
    EXPECT_TRUE(fs::is_directory(folder / "VeloraAudio" / "CrashVault"));
    // Without APPDATA there is no other place to fall back on, so the path is empty.
    setEnvironmentVariable("APPDATA", nullptr);
    EXPECT_TRUE(sessionVaultPath("VevovuZezarod").empty());
    fs::remove_all(folder);
}
#else
TEST(SessionVaultPath, FollowsXdgConfigHomeThenHome) {
    const char* homeNow = std::getenv("HOME");
    // Copied because changing the environment may invalidate the pointer from getenv. homeNow is
    // afterwards only tested for null, which tells an unset HOME from an empty one.
    const std::string savedHome = homeNow != nullptr ? homeNow : "";
    const fs::path config = freshFolder("config");
    const fs::path home = freshFolder("home");
    struct Case {
        const char* xdg;
        const char* home;
        fs::path want;
    };
    // The table keeps pointers into these strings, so they must outlive it.
    const std::string configText = config.string(), homeText = home.string();
    const Case cases[] = {
        {configText.c_str(), homeText.c_str(), config / "VeloraAudio" / "CrashVault" / "VevovuZezarod_session.chnk"},
        {"", homeText.c_str(), home / ".config" / "VeloraAudio" / "CrashVault" / "VevovuZezarod_session.chnk"},
        // A relative value names no fixed place: ignored, as the XDG rules say.
        {"relative/config", homeText.c_str(), home / ".config" / "VeloraAudio" / "CrashVault" / "VevovuZezarod_session.chnk"},
        {nullptr, homeText.c_str(), home / ".config" / "VeloraAudio" / "CrashVault" / "VevovuZezarod_session.chnk"},
        {nullptr, nullptr, fs::path()},
    };
    for (const Case& c : cases) {
        // Both variables are set for every case, so no row depends on the one before.
        setEnvironmentVariable("XDG_CONFIG_HOME", c.xdg);
        setEnvironmentVariable("HOME", c.home);
        const fs::path path = sessionVaultPath("VevovuZezarod");
        EXPECT_EQ(path, c.want);
        // The row with neither variable expects an empty path, which has no folder to look for.
        if (!c.want.empty()) {
            EXPECT_TRUE(fs::is_directory(path.parent_path()));
        }
    }
    setEnvironmentVariable("XDG_CONFIG_HOME", nullptr);
    setEnvironmentVariable("HOME", homeNow != nullptr ? savedHome.c_str() : nullptr);
    fs::remove_all(config);
    fs::remove_all(home);
}
#endif

// The limit lies between 16 and 17 bytes: a file of 16 does not count as a session, one of 17
// does. A missing file and an empty path do not count either.
TEST(SessionVaultPath, SmallFilesDoNotCountAsASavedSession) {
    const fs::path folder = freshFolder("vault");
    const fs::path file = folder / "VevovuZezarod_session.chnk";
    EXPECT_FALSE(sessionVaultFileAvailable(file));
    EXPECT_FALSE(sessionVaultFileAvailable(fs::path()));
    EXPECT_TRUE(writeSessionVault(file, std::string(16, 'x')));
    EXPECT_FALSE(sessionVaultFileAvailable(file));
    // Writing again must replace the old content: appending would leave 33 bytes and fail the read
    // below.
    EXPECT_TRUE(writeSessionVault(file, std::string(17, 'x')));
    EXPECT_TRUE(sessionVaultFileAvailable(file));
    EXPECT_EQ(readSessionVault(file), std::string(17, 'x'));
    // Writing does not create a missing folder; it reports failure instead.
    EXPECT_FALSE(writeSessionVault(folder / "missing" / "x.chnk", "text"));
    fs::remove_all(folder);
}

}  // namespace
