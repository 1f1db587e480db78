// The settings reader's fallback chains, against real files in a test profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "profile_folder.h"
#include "update/suite_settings.h"
#include "platform/system_paths.h"
#include "update_test_files.h"

namespace {

namespace fs = std::filesystem;
using updatetest::writeBytes;

// These tests write settings.ini and companion files into a test profile, then compare what the
// static SuiteSettings readers return. The profile has to exist before a reader is called, because
// the readers find their folder through the application data location it sets up. Nothing is
// created under the suite folder until one of the two writers runs.
struct SuiteFiles {
    testhost::ProfileFolder profile;
    // Built from profile.root, so it must stay declared after profile: members are initialised in
    // declaration order.
    fs::path suite = profile.root / "VeloraAudio";

    // Replaces the whole file and creates the suite folder if needed, so a second call leaves
    // nothing of the first.
    void settings(const std::string& text) { writeBytes(suite / "settings.ini", text); }
    void releaseUrl(const std::string& text) { writeBytes(suite / "release_url.txt", text); }
};

TEST(SuiteSettings, PathsFollowTheApplicationDataFolder) {
    SuiteFiles files;
    EXPECT_EQ(fs::path(SuiteSettings::settingsFilePath()), files.suite / "settings.ini");
    EXPECT_FALSE(fs::exists(files.suite));   // reading never creates the folder
    // Without an application data folder there is no settings path; both URLs come back empty and
    // the plug-in folder falls back to its fixed default.
    testhost::ProfileFolder::pointAt(nullptr);
    EXPECT_EQ(SuiteSettings::settingsFilePath(), "");
    EXPECT_EQ(SuiteSettings::readTunnelUrl(), "");
    EXPECT_EQ(SuiteSettings::readRelayUrl(), "");
    EXPECT_EQ(SuiteSettings::readVstDir(), "C:\\Program Files\\VstPlugins");
}

TEST(SuiteSettings, NothingConfiguredGivesEmptyUrlsAndTheDefaultFolder) {
    SuiteFiles files;
    EXPECT_EQ(SuiteSettings::readTunnelUrl(), "");
    EXPECT_EQ(SuiteSettings::readRelayUrl(), "");
    EXPECT_EQ(SuiteSettings::readVstDir(), "C:\\Program Files\\VstPlugins");
}

TEST(SuiteSettings, TunnelUrlComesFromTheSettingsThenTheCompanionFile) {
    struct Case {
        const char* settings;
        const char* releaseUrl;   // null: no file
        const char* want;
    };
    // Section and key match in any letter case, and an empty value counts as unset. From the
    // companion file only the first line is used: trailing spaces, CRs and the line feed go, while
    // leading blanks stay.
    const Case cases[] = {
        {"[Updates]\nTunnelUrl=http://mirror/x/\n", "http://other\n", "http://mirror/x/"},
        {"[updates]\ntunnelurl=http://mirror/a\n", nullptr, "http://mirror/a"},
        {"[Updates]\nTunnelUrl=\n", "http://file/root  \r\n", "http://file/root"},
        {"", "http://file/root\r\r\n", "http://file/root"},
        {"", "\thttp://tab/kept\n", "\thttp://tab/kept"},
        {"", "  lead/kept", "  lead/kept"},
        {"", "\nhttp://second/line\n", ""},   // a blank first line supplies nothing
        {"", "   \r\nhttp://second/line\n", ""},
        {"", "", ""},
        {"[Feedback]\nTunnelUrl=http://wrong/section\n", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.settings << " / " << (c.releaseUrl ? c.releaseUrl : "(none)"));
        // A new profile for each row keeps an earlier row's release_url.txt from answering where
        // this row has none.
        SuiteFiles files;
        files.settings(c.settings);
        if (c.releaseUrl != nullptr) {
            files.releaseUrl(c.releaseUrl);
        }
        EXPECT_EQ(SuiteSettings::readTunnelUrl(), c.want);
    }
}

TEST(SuiteSettings, ValuesArriveCutToTheirBuffers) {
    SuiteFiles files;
    // 9 + 600 = 609 bytes, so a result cut to 511 keeps the prefix and 502 of the letters.
    const std::string longUrl = "http://m/" + std::string(600, 'a');
    files.settings("[Updates]\nTunnelUrl=" + longUrl + "\n[Feedback]\nRelayUrl=" + longUrl + "\n");
    EXPECT_EQ(SuiteSettings::readTunnelUrl(), longUrl.substr(0, 511));
    EXPECT_EQ(SuiteSettings::readRelayUrl(), longUrl.substr(0, 511));
    // The companion line buffer holds 511 bytes, the line break included when it fits.
    files.settings("");
    // The line break is byte 610, beyond the cut, so the reader gets a first line without one.
    files.releaseUrl(longUrl + "\n");
    EXPECT_EQ(SuiteSettings::readTunnelUrl(), longUrl.substr(0, 511));
}

TEST(SuiteSettings, RelayUrlHasNoCompanionFile) {
    SuiteFiles files;
    // This file would supply the tunnel URL; the relay URL staying empty shows that its chain
    // skips it.
    files.releaseUrl("http://release\n");
    EXPECT_EQ(SuiteSettings::readRelayUrl(), "");
    files.settings("[Feedback]\nRelayUrl=http://127.0.0.1:9/relay\n");
    EXPECT_EQ(SuiteSettings::readRelayUrl(), "http://127.0.0.1:9/relay");
}

TEST(SuiteSettings, VstDirMustNameSomethingThatExists) {
    SuiteFiles files;
    const fs::path folder = files.profile.root / "Plug Ins";
    const fs::path file = files.profile.root / "a file.dll";
    fs::create_directories(folder);
    // One byte is no real DLL: existence alone decides, not content.
    writeBytes(file, "x");
    struct Case {
        std::string value;
        std::string want;
    };
    const Case cases[] = {
        {folder.string(), folder.string()},
        {file.string(), file.string()},   // a file is accepted too
        {(files.profile.root / "missing").string(), "C:\\Program Files\\VstPlugins"},
        {"", "C:\\Program Files\\VstPlugins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Rewriting the whole file lets all rows share one profile.
        files.settings("[Updates]\nVstDir=" + c.value + "\n");
        EXPECT_EQ(SuiteSettings::readVstDir(), c.want);
    }
}

TEST(SuiteSettings, CompanionFilesGiveTheirTrimmedFirstLine) {
    testhost::ProfileFolder profile;
    const fs::path file = profile.root / "url.txt";
    EXPECT_EQ(SuiteSettings::readFirstLineUrl(file.string()), "");
    writeBytes(file, "http://a/b  \r\nsecond\n");
    EXPECT_EQ(SuiteSettings::readFirstLineUrl(file.string()), "http://a/b");
    // Trimming stops at the tab: the line feed and the last space go, the tab and the space before
    // it stay.
    writeBytes(file, "http://a/b \t \n");
    EXPECT_EQ(SuiteSettings::readFirstLineUrl(file.string()), "http://a/b \t");
}

TEST(SuiteSettings, InstalledPluginPathIsTheModuleHoldingTheCode) {
    // Linked into this test program, the reader's code lives in the program itself.
    const std::string path = SuiteSettings::resolveInstalledPluginPath("VevovuZezarod");
    EXPECT_FALSE(path.empty());
    // Only file names are compared, so a differently spelled folder does not matter.
    EXPECT_EQ(fs::path(path).filename(), fs::path(hostProgramPath()).filename());
}

}  // namespace
