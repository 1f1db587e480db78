// The updater launch with real signed test updaters: what is started, from where, with which
// command line, and that nothing unverified ever is.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "update/update_choice.h"
#include "update/update_request.h"
#include "update/updater_signature.h"
#include "wine_fixture.h"

namespace {

using namespace VeloraUpdateShield;
using namespace updatetest;

// What the flow asked the shell to do, in order.
struct ShellCall {
    // Owned copies of what the launch passed in, so a test can still compare them after the launch
    // has returned.
    std::string verb, file, parameters;
    bool fileWasLocked = false;   // could not be opened for writing or deleted meanwhile
};
// These records are globals because the recording functions are free functions that know nothing
// of the fixture. SetUp resets them, so no test sees the calls of the one before.
std::vector<ShellCall> shellCalls;
std::vector<std::string> openedPages;
// When set, recordingStart answers a "runas" with an error and starts nothing, which is how a
// declined elevation prompt looks to the flow.
bool refuseElevation = false;
int askedChoice = updateChoiceLaunch;
std::vector<std::pair<UpdateInfo, UpdateState>> askedWith;

// Opens the file for writing while sharing everything itself, so a refusal comes from how someone
// else holds the file and not from this open. The delete is tried only after that refusal, and it
// is a real one: a file that is held against writing but not against deletion would be gone
// afterwards.
bool lockedAgainstChange(const std::string& file) {
    HANDLE writer = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    const bool writable = writer != INVALID_HANDLE_VALUE;
    if (writable) {
        CloseHandle(writer);
    }
    return !writable && !DeleteFileA(file.c_str());
}

// Stands in for the shell in the flow: it records the call and then passes it on, so the updater
// really runs. The lock has to be probed here, in the middle of the launch, because the test
// cannot look at the file at that moment from outside.
int recordingStart(void* owner, const char* verb, const char* file, const char* parameters) {
    // Recorded before the refusal below, so a declined elevation counts as a call too and the
    // fallback shows up as the second entry.
    shellCalls.push_back({verb, file, parameters, lockedAgainstChange(file)});
    if (refuseElevation && std::string(verb) == "runas") {
        return SE_ERR_ACCESSDENIED;   // the user declined the prompt
    }
    return shellStartProgram(owner, verb, file, parameters);
}

void recordingOpenPage(const char* url) { openedPages.push_back(url); }

// Answers at once with askedChoice instead of showing a window, and keeps copies of the info and
// the state the user would have seen.
int recordingAsk(void*, const UpdateInfo& info, UpdateState state) {
    askedWith.push_back({info, state});
    return askedChoice;
}

class WineLaunchTest : public WineUpdateTest {
protected:
    VeloraUpdateClient client;
    // The space in the name matters: a folder passed without quotes would fall apart into two
    // arguments, and the updater's record would no longer have the five entries the tests expect.
    fs::path pluginFolder = profile.root / "Plug Ins";
    fs::path devFolder = profile.root / "Build" / "Dev";
    fs::path currentFolder = profile.root / "Host Folder";
    UpdateFlow flow;

    void SetUp() override {
        WineUpdateTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be asked for here
        // before anything is built on the environment.
        if (IsSkipped()) {
            return;
        }
        shellCalls.clear();
        openedPages.clear();
        askedWith.clear();
        refuseElevation = false;
        askedChoice = updateChoiceLaunch;
        fs::create_directories(pluginFolder);
        fs::create_directories(devFolder);
        fs::create_directories(currentFolder);
        // The current folder is one of the searched places and belongs to the whole process, so it
        // has to be set before the first launch.
        fs::current_path(currentFolder);
        client.identify();
        // Comes after identify, so that the path of this test is the one that stands.
        installAt(pluginFolder);
        flow.release = {wineEnvironment().httpRoot, "/files/release"};
        flow.publisherSha256 = wineEnvironment().publisher;
        // Names under .invalid never resolve, so a page address that escaped the recording
        // function could not reach a real site.
        flow.portalUrl = "https://portal.example.invalid/";
        flow.repositoryUrl = "https://repository.example.invalid/";
        flow.askUser = recordingAsk;
        flow.startProgram = recordingStart;
        flow.openPage = recordingOpenPage;
    }

    // Moves the plug-in on paper only: the path is set, but no DLL is written there. The client's
    // info is changed under the client's mutex.
    void installAt(const fs::path& folder) {
        std::lock_guard<std::mutex> lock(client.mutex);
        client.info.installedPluginPath = (folder / "VevovuZezarod.dll").string();
    }
    // The five searchable places, in the search list's order, for a plug-in in pluginFolder.
    std::vector<fs::path> places() const {
        // Tests pick places by index, so the order matters: 0 follows the plug-in folder, 3 the
        // current folder, and 1, 2 and 4 are fixed paths.
        return {pluginFolder / "VeloraUpdater.exe", "C:\\Program Files\\VstPlugins\\VeloraUpdater.exe",
                "d:\\DevScratch\\VeloraUpdater.exe", currentFolder / "VeloraUpdater.exe",
                "C:\\Program Files\\Common Files\\VST3\\VeloraUpdater.exe"};
    }
    // The place may still hold an updater that an earlier launch started, and Windows does not let
    // a running program be overwritten. The old file is therefore removed before the new one is
    // copied in.
    static void plant(const fs::path& place, Updater kind) {
        fs::create_directories(place.parent_path());
        removeWhenFree(place);
        fs::copy_file(updaterCopy(kind), place, fs::copy_options::overwrite_existing);
    }
    // Clears the records first, so the counts a test checks belong to this one launch. The flow
    // and refuseElevation keep whatever the test has set.
    void launch() {
        shellCalls.clear();
        openedPages.clear();
        launchSuiteUpdater(&client, nullptr, flow);
    }
    fs::path downloadTarget() const { return suite / "VeloraUpdater.exe"; }
    // Lower case, because Windows paths ignore case. With no call recorded it gives an empty
    // string, so the comparison fails cleanly instead of reading the front of an empty vector.
    std::string startedFile() const { return shellCalls.empty() ? "" : lower(shellCalls.front().file); }
};

TEST_F(WineLaunchTest, TheSignatureCheckTellsPublishersApart) {
    struct Case {
        Updater kind;
        UpdaterVerdict want;
    };
    // A tampered copy counts as not signed, just like a file without a signature. Only an intact
    // signature by someone else gives otherPublisher.
    const Case cases[] = {
        {Updater::signedByPublisher, UpdaterVerdict::verified},
        {Updater::otherPublisher, UpdaterVerdict::otherPublisher},
        {Updater::tampered, UpdaterVerdict::notSigned},
        {Updater::unsignedFile, UpdaterVerdict::notSigned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(updaterCopy(c.kind).string());
        // Fresh for each case, so a handle left from the verified file cannot pass for one of the
        // next.
        HeldUpdaterFile held;
        EXPECT_EQ(openVerifiedUpdater(updaterCopy(c.kind).string(), flow.publisherSha256, held), c.want);
        // The handle is filled in only for a verified file; with every other verdict the caller
        // has nothing to hold or start.
        EXPECT_EQ(held.handle != nullptr, c.want == UpdaterVerdict::verified);
    }
    HeldUpdaterFile held;
    // Without an expected publisher even the rightly signed file is refused, with a verdict of its
    // own.
    EXPECT_EQ(openVerifiedUpdater(updaterCopy(Updater::signedByPublisher).string(), "", held),
              UpdaterVerdict::noPublisher);
    EXPECT_EQ(openVerifiedUpdater((profile.root / "missing.exe").string(), flow.publisherSha256, held),
              UpdaterVerdict::unreadable);
    // A folder exists but cannot be read as a file, and gives the same verdict as a missing one.
    EXPECT_EQ(openVerifiedUpdater(profile.root.string(), flow.publisherSha256, held),
              UpdaterVerdict::unreadable);
}

TEST_F(WineLaunchTest, StartsTheFirstPlaceOfTheSearchListElevatedWithSeedAndRelaunch) {
    // All five places start with a good updater and each round removes the one it started. The
    // first round therefore chooses among five and the last finds only the fifth, which proves the
    // whole order and not just its head.
    const std::vector<fs::path> all = places();
    for (const fs::path& place : all) {
        plant(place, Updater::signedByPublisher);
    }
    for (const fs::path& place : all) {
        SCOPED_TRACE(place.string());
        // A record left from the previous round would satisfy waitForRecord before the new updater
        // had written its own.
        fs::remove(wineEnvironment().record);
        launch();
        ASSERT_EQ(shellCalls.size(), 1u);
        EXPECT_EQ(shellCalls[0].verb, "runas");
        EXPECT_EQ(startedFile(), lower(fs::absolute(place).string()));
        EXPECT_TRUE(shellCalls[0].fileWasLocked) << "the checked file stays held through the start";
        EXPECT_TRUE(openedPages.empty());
        // The updater really ran, with the folder and the host (both with spaces) as arguments.
        const std::vector<std::string> record = waitForRecord();
        // Entry 0 is not compared; entries 1 to 4 are the two options, each followed by its value.
        ASSERT_EQ(record.size(), 5u);
        EXPECT_EQ(record[1], "--seed-dir");
        EXPECT_EQ(lower(record[2]), lower(pluginFolder.string()));
        EXPECT_EQ(record[3], "--relaunch");
        // Only a part of the host's path is compared, and it contains the space that the quoting
        // has to keep together.
        EXPECT_NE(record[4].find("Host App"), std::string::npos) << record[4];
        removeWhenFree(place);   // the next launch finds the next place
    }
}

TEST_F(WineLaunchTest, ADevPluginFolderIsSkippedButStillSeedsTheUpdater) {
    // The folder name has to be recognised in any case. A good updater lies in it each time, so
    // starting the one under VstPlugins proves that the folder was passed over and not merely
    // empty.
    for (const char* name : {"Dev", "dev", "DEV"}) {
        SCOPED_TRACE(name);
        const fs::path folder = profile.root / "Build" / name;
        fs::create_directories(folder);
        installAt(folder);
        plant(folder / "VeloraUpdater.exe", Updater::signedByPublisher);
        plant("C:\\Program Files\\VstPlugins\\VeloraUpdater.exe", Updater::signedByPublisher);
        launch();
        ASSERT_EQ(shellCalls.size(), 1u);
        EXPECT_EQ(startedFile(), lower("C:\\Program Files\\VstPlugins\\VeloraUpdater.exe"));
        // The option with its leading space and opening quote is 13 characters long, so the 14th
        // is the first letter of the folder. This pins the quote directly before the path.
        EXPECT_EQ(shellCalls[0].parameters.substr(0, 14), " --seed-dir \"" + std::string(1, folder.string()[0]));
        // The closing quote has to follow the folder name directly. A backslash before it would be
        // read as an escaped quote and would swallow the rest of the command line.
        EXPECT_NE(shellCalls[0].parameters.find(folder.string() + "\" --relaunch \""), std::string::npos)
            << shellCalls[0].parameters;
        // The three names are one folder to Windows, so it has to go before the next round can
        // create it in the next spelling.
        removeWhenFree(folder);
        removeWhenFree("C:\\Program Files\\VstPlugins\\VeloraUpdater.exe");
    }
}

TEST_F(WineLaunchTest, AFileThatFailsTheCheckIsNeverStartedAndTheSearchGoesOn) {
    const std::vector<fs::path> all = places();
    for (const Updater bad : {Updater::unsignedFile, Updater::tampered, Updater::otherPublisher}) {
        // Three kinds of bad file at five places make fifteen rounds. With i = 1 the bad file lies
        // under VstPlugins and the good one in d:\DevScratch, and only the latter may start.
        for (std::size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(testing::Message() << updaterCopy(bad).filename().string() << " at " << all[i].string());
            clean();
            // The last place's round leaves a downloaded updater behind, which would otherwise
            // still be there for the rounds of the next kind.
            removeWhenFree(downloadTarget());
            plant(all[i], bad);
            // The next good updater: a later place, or for the last place the download.
            if (i + 1 < all.size()) {
                plant(all[i + 1], Updater::signedByPublisher);
            } else {
                serve("release/precompiled/VeloraUpdater.exe", readBytes(updaterCopy(Updater::signedByPublisher)));
            }
            launch();
            // Exactly one call means that the bad file was not even tried before the good one.
            ASSERT_EQ(shellCalls.size(), 1u);
            // For i = 4 there is no fifth index to go on to, so the updater has to be the one
            // downloaded into the suite folder.
            const fs::path expected = i + 1 < all.size() ? fs::absolute(all[i + 1]) : downloadTarget();
            EXPECT_EQ(startedFile(), lower(expected.string()));
            EXPECT_TRUE(openedPages.empty());
        }
    }
}

TEST_F(WineLaunchTest, WithNoVerifiedUpdaterTheRepositoryPageOpens) {
    // Bad files everywhere, the download missing: nothing starts.
    for (const fs::path& place : places()) {
        plant(place, Updater::otherPublisher);
    }
    launch();
    EXPECT_TRUE(shellCalls.empty());
    // One page, and it is the repository's, not the portal's.
    EXPECT_EQ(openedPages, std::vector<std::string>{"https://repository.example.invalid/"});
    EXPECT_FALSE(fs::exists(downloadTarget()));

    // A build without a publisher starts nothing, however well signed the updater is.
    for (const fs::path& place : places()) {
        plant(place, Updater::signedByPublisher);
    }
    // The places are full of good updaters now, so the missing publisher is the only reason left
    // for starting nothing.
    flow.publisherSha256.clear();
    launch();
    EXPECT_TRUE(shellCalls.empty());
    EXPECT_EQ(openedPages.size(), 1u);
}

TEST_F(WineLaunchTest, ARefusedElevationFallsBackToAPlainStartOfTheSameCheckedFile) {
    // A single updater in all places, so the second call cannot come from the search going on.
    plant(places()[1], Updater::signedByPublisher);
    refuseElevation = true;
    launch();
    ASSERT_EQ(shellCalls.size(), 2u);
    EXPECT_EQ(shellCalls[0].verb, "runas");
    EXPECT_EQ(shellCalls[1].verb, "open");
    EXPECT_EQ(shellCalls[1].file, shellCalls[0].file);
    EXPECT_EQ(shellCalls[1].parameters, shellCalls[0].parameters);
    // The file is still held at the second start, so it cannot be exchanged between the refused
    // prompt and the fallback.
    EXPECT_TRUE(shellCalls[1].fileWasLocked);
    // recordingStart returned before the real start for "runas", so this record can only come from
    // the "open" call.
    EXPECT_EQ(waitForRecord().size(), 5u);
}

TEST_F(WineLaunchTest, DownloadsReplaceTheUpdaterOnlyWhenCompleteAndVerified) {
    const std::string good = readBytes(updaterCopy(Updater::signedByPublisher));
    settings("[Updates]\nTunnelUrl=" + url("/status/500") + "\n");   // the mirror fails first
    serve("release/precompiled/VeloraUpdater.exe", good);
    launch();
    ASSERT_EQ(shellCalls.size(), 1u);
    EXPECT_EQ(startedFile(), lower(downloadTarget().string()));
    // Compared inside EXPECT_TRUE, so that a failure does not print a whole program file.
    EXPECT_TRUE(readBytes(downloadTarget()) == good);

    // Later downloads that fail leave that updater as it was, and it is used.
    struct Case {
        // The path that TunnelUrl points to, and the bytes placed under mirror for it. Empty bytes
        // mean that nothing is placed.
        const char* mirror;
        std::string served;
    };
    const Case cases[] = {
        {"/broken/release", good},                                     // breaks off mid-body
        {"/status/404", ""},                                           // fails before the response
        {"/files/mirror", readBytes(updaterCopy(Updater::unsignedFile))},   // complete, unsigned
        {"/files/mirror", readBytes(updaterCopy(Updater::otherPublisher))},
        {"/files/mirror", std::string(1024, 'x')},                       // too short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mirror);
        settings("[Updates]\nTunnelUrl=" + url(c.mirror) + "\n");
        // Takes away the previous case's file, which the next case could otherwise still be
        // served.
        fs::remove_all(wineEnvironment().served / "mirror");
        if (!c.served.empty()) {
            serve("mirror/precompiled/VeloraUpdater.exe", c.served);
        }
        // The release copy has to go as well, or the fallback would fetch the same good bytes
        // again and hide whether the old updater was kept. From the second round on it is already
        // gone, which fs::remove accepts.
        fs::remove(wineEnvironment().served / "release" / "precompiled" / "VeloraUpdater.exe");
        launch();
        EXPECT_TRUE(readBytes(downloadTarget()) == good);
        // The partial file beside the target must not stay behind after a failure.
        EXPECT_FALSE(fs::exists(downloadTarget().string() + ".download"));
        ASSERT_EQ(shellCalls.size(), 1u);
        EXPECT_EQ(startedFile(), lower(downloadTarget().string()));
    }

    // An updater someone swapped in at the target after a failed download is not started.
    removeWhenFree(downloadTarget());
    // The last case's settings are still in force, so this launch's download fails too and the
    // file found at the target has to be judged by its own signature.
    fs::copy_file(updaterCopy(Updater::tampered), downloadTarget(), fs::copy_options::overwrite_existing);
    launch();
    EXPECT_TRUE(shellCalls.empty());
    EXPECT_EQ(openedPages.size(), 1u);
}

TEST_F(WineLaunchTest, TheRequestChecksAsksAndActsOnTheAnswer) {
    serve("release/version_manifest.json",
          R"({"VevovuZezarod": {"version": "3.2.0", "build": 20270101, "notes": "Wider"}})");
    plant(places()[1], Updater::signedByPublisher);
    struct Case {
        int choice;
        std::size_t starts;
        std::vector<std::string> pages;
    };
    // The answer 42 is none of the known choices and has to do nothing, just like close.
    const Case cases[] = {
        {updateChoiceLaunch, 1, {}},
        {updateChoicePortal, 0, {"https://portal.example.invalid/"}},
        {updateChoiceClose, 0, {}},
        {42, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        askedChoice = c.choice;
        // handleUpdateRequest is called directly here and not through launch, so each round
        // empties the records itself.
        askedWith.clear();
        shellCalls.clear();
        openedPages.clear();
        handleUpdateRequest(&client, nullptr, flow);
        ASSERT_EQ(askedWith.size(), 1u);
        // The question comes after the check: the state and the texts handed to it are already
        // those of the served manifest.
        EXPECT_EQ(askedWith[0].second, UpdateState::UpdateAvailable);
        EXPECT_EQ(askedWith[0].first.latestVersion, "3.2.0");
        EXPECT_EQ(askedWith[0].first.releaseNotes, "Wider");
        EXPECT_EQ(shellCalls.size(), c.starts);
        EXPECT_EQ(openedPages, c.pages);
    }
    // The portal choice never looks for the updater: nothing is downloaded either.
    EXPECT_FALSE(fs::exists(downloadTarget()));

    // A torn-down client's flow still asks, but its check writes nothing.
    auto guard = client.lifeGuard;
    {
        // The flag belongs to the guard's mutex, so it is changed only under that lock, here and
        // when it is put back.
        std::lock_guard<std::mutex> lock(guard->mutex);
        guard->alive = false;
    }
    askedWith.clear();
    askedChoice = updateChoiceClose;
    // Starts an empty log, so that a request sent by the next check would be the only entry in it.
    fs::remove(wineEnvironment().served / "requests.log");
    handleUpdateRequest(&client, nullptr, flow);
    EXPECT_TRUE(loggedRequests().empty());
    {
        std::lock_guard<std::mutex> lock(guard->mutex);
        guard->alive = true;
    }
}

int panelResult = 0;
// Runs the real panel and keeps its answer, so the test can tell a panel that could not open from
// a button that was pressed.
int panelAnswer(void* owner, const UpdateInfo& info, UpdateState state) {
    panelResult = showUpdatePanel(owner, info, state);
    return panelResult;
}

// The whole request as a click on the badge runs it: the manifest from the server, the real
// panel showing it, its primary button pressed, the verified updater started.
TEST_F(WineLaunchTest, ARequestShowsThePanelForTheServedManifestAndStartsTheVerifiedUpdater) {
    serve("release/version_manifest.json",
          R"({"VevovuZezarod": {"version": "3.2.0", "build": 20270101, "notes": "Served from 127.0.0.1"}})");
    // The first updater in the search order is signed by someone else, so the search has to go on
    // to d:\DevScratch.
    plant(places()[1], Updater::otherPublisher);
    plant(places()[2], Updater::signedByPublisher);
    flow.askUser = panelAnswer;   // the real panel
    RECT placed{};
    for (int attempt = 0; attempt < 3; ++attempt) {
        panelResult = 0;
        shellCalls.clear();
        std::atomic<bool> finished{false};
        // The request blocks this thread while the panel is open, so the press has to come from a
        // second one.
        std::thread driver([&] {
            HWND panel = awaitUpdatePanel(finished);
            if (panel == nullptr) {
                return;
            }
            GetWindowRect(panel, &placed);
            // Posted and not sent, so the panel's own loop takes the press from its queue like a
            // real one. The rectangle is read first because the window is gone once the press is
            // handled.
            PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, updatePanelPoint(panel, 126, 288));   // primary
        });
        handleUpdateRequest(&client, nullptr, flow);
        // Set before the join, so that a driver still waiting for a panel that never came can give
        // up.
        finished = true;
        driver.join();
        // Another attempt is made only when no panel came and the window system itself fails. In
        // all other cases the result stands as it is.
        if (panelResult != updateChoiceNoPanel || windowSystemWorks()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));   // and ask again
    }
    // A missing panel while other windows work is not skipped; it fails the check of panelResult
    // below.
    if (panelResult == updateChoiceNoPanel && !windowSystemWorks()) {
        GTEST_SKIP() << "Wine refuses every window of this process (seen under full parallel runs)";
    }
    EXPECT_EQ(panelResult, updateChoiceLaunch);
    EXPECT_EQ(client.currentState(), UpdateState::UpdateAvailable);
    EXPECT_EQ(client.copyInfo().releaseNotes, "Served from 127.0.0.1");
    EXPECT_GT(placed.right - placed.left, 0);
    ASSERT_EQ(shellCalls.size(), 1u);
    EXPECT_EQ(startedFile(), lower("d:\\DevScratch\\VeloraUpdater.exe"));
    EXPECT_EQ(waitForRecord().size(), 5u);
}

}  // namespace
