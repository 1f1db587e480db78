// Where the updater is looked for, what it is told, where it comes from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/update_choice.h"
#include "update/updater_plan.h"

namespace {

// Checks the updater plan's text functions by literal comparison: a path, folder, root, pin or
// product name goes in, and the returned string or list must match character for character, list
// order included. The tests share no state, so they can run in any order. Tables of cases name the
// current input through SCOPED_TRACE, which is what tells a failing row from its neighbours.
TEST(UpdaterPlan, PluginFolderIsTheTextBeforeTheLastSeparator) {
    struct Case {
        const char* path;
        const char* folder;
    };
    // Both kinds of slash separate, and the last of either kind decides:
    // "C:/mixed\path/VevovuZezarod.dll" is cut at its final "/", and the mixed slashes before it
    // stay as they are.
    const Case cases[] = {
        {"C:\\Program Files\\VstPlugins\\VevovuZezarod.dll", "C:\\Program Files\\VstPlugins"},
        {"C:/mixed\\path/VevovuZezarod.dll", "C:/mixed\\path"},
        {"\\VevovuZezarod.dll", ""},
        {"VevovuZezarod.dll", "VevovuZezarod.dll"},   // no separator: the whole path
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pluginFolderOf(c.path), c.folder);
    }
}

TEST(UpdaterPlan, SearchListSkipsEmptyAndDevPluginFolders) {
    // The fixed places, in the order they are searched. Vector equality makes that order part of
    // the check.
    const std::vector<std::string> rest = {
        "C:\\Program Files\\VstPlugins\\VeloraUpdater.exe",
        "d:\\DevScratch\\VeloraUpdater.exe",
        "VeloraUpdater.exe",
        "C:\\Program Files\\Common Files\\VST3\\VeloraUpdater.exe",
    };
    std::vector<std::string> withFolder = {"E:\\My Plugins\\VeloraUpdater.exe"};
    withFolder.insert(withFolder.end(), rest.begin(), rest.end());
    EXPECT_EQ(updaterSearchList("E:\\My Plugins"), withFolder);
    // The folder counts as a dev folder when its last part, after a backslash, is "dev" in any
    // case. Its own entry is then left out and only the fixed places remain.
    for (const char* dev : {"E:\\build\\Dev", "E:\\build\\dev", "E:\\build\\DEV", "\\dEv"}) {
        SCOPED_TRACE(dev);
        EXPECT_TRUE(isDevFolder(dev));
        EXPECT_EQ(updaterSearchList(dev), rest);
    }
    // Near misses: a longer name, a forward slash before "Dev", no separator at all, and a name
    // that merely ends in "Dev".
    for (const char* other : {"E:\\build\\Devices", "E:\\build/Dev", "Dev", "E:\\xDev"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(isDevFolder(other));
    }
    EXPECT_EQ(updaterSearchList(""), rest);
    // A path without a separator is its own folder, and the first entry is built from it.
    EXPECT_EQ(updaterSearchList("VevovuZezarod.dll").front(), "VevovuZezarod.dll\\VeloraUpdater.exe");
}

TEST(UpdaterPlan, ParametersQuoteTheSeedFolderAndTheHost) {
    EXPECT_EQ(updaterParameters("C:\\My Plugins\\Dev", "C:\\Program Files\\Host App\\host.exe"),
              " --seed-dir \"C:\\My Plugins\\Dev\" --relaunch \"C:\\Program Files\\Host App\\host.exe\"");
    // An empty value drops its whole option. The leading space belongs to the option, so with both
    // empty the result is an empty string.
    EXPECT_EQ(updaterParameters("C:\\p", ""), " --seed-dir \"C:\\p\"");
    EXPECT_EQ(updaterParameters("", "C:\\h.exe"), " --relaunch \"C:\\h.exe\"");
    EXPECT_EQ(updaterParameters("", ""), "");
}

TEST(UpdaterPlan, DownloadsTryTheMirrorThenTheReleaseRoot) {
    EXPECT_EQ(updaterDownloadUrls("http://m/x", "https://r/suite/main"),
              (std::vector<std::string>{"http://m/x/precompiled/VeloraUpdater.exe",
                                        "https://r/suite/main/precompiled/VeloraUpdater.exe"}));
    // An empty mirror root adds no entry, so the release root's address comes first.
    EXPECT_EQ(updaterDownloadUrls("", "https://r/p"),
              std::vector<std::string>{"https://r/p/precompiled/VeloraUpdater.exe"});
    EXPECT_EQ(updaterDownloadScratchPath("C:\\a\\VeloraUpdater.exe"), "C:\\a\\VeloraUpdater.exe.download");
}

TEST(UpdaterPlan, PublisherPinsAreSixtyFourHexDigits) {
    const std::string pin(64, 'a');
    EXPECT_EQ(normalisedPublisherPin(pin), pin);
    EXPECT_EQ(normalisedPublisherPin(std::string(64, 'F')), std::string(64, 'f'));
    EXPECT_EQ(normalisedPublisherPin(""), "");
    // Both rejected pins come back empty, just like no pin: one is a digit short, the other has
    // the right length but ends in "g".
    EXPECT_EQ(normalisedPublisherPin(std::string(63, 'a')), "");
    EXPECT_EQ(normalisedPublisherPin(std::string(63, 'a') + "g"), "");
}

TEST(UpdaterPlan, FallbackMessageNamesTheProductAndTheThreeAnswers) {
    EXPECT_EQ(fallbackMessageText("VevovuZezarod", "3.1.0"),
              "VELORA AUDIO SUITE // UPDATE CONTROL\n\nVevovuZezarod v3.1.0\n\n[YES] Launch "
              "VeloraUpdater (All 15 Plugins)\n[NO] Open Release Portal\n[CANCEL] Close");
}

}  // namespace
