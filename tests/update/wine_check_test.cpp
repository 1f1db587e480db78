// The manifest check and the updater download against a real HTTP server on 127.0.0.1, and
// the developer's manifest on a real d: drive.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "update/http_request.h"
#include "update/update_client.h"
#include "wine_fixture.h"

namespace {

using namespace VeloraUpdateShield;
using namespace updatetest;

// Runs the manifest check and the file download end to end: a test places files in the server's
// folder or on d:, calls checkForUpdate or httpDownloadFile, then reads the client's state, its
// release data or the server's request log. The manifest text built here lists another product
// first, with a far newer version, so a lookup that took the wrong entry would show up as 9.9.9.
// Each check passes 20261216 as the build to compare with. The base fixture cleans up between
// tests, but within one test served files, settings and log lines stay, so tables overwrite them
// or use a new client for each row.
std::string manifestWith(const std::string& members) {
    return "{\n  \"OtherPlugin\": {\"version\": \"9.9.9\", \"build\": 20991231, \"notes\": \"theirs\"},\n"
           "  \"VevovuZezarod\": {" + members + "}\n}\n";
}

// What a request costs while it runs, sampled from a second thread every 20 ms: the most
// memory the process held (its working set) above where it started, and the most bytes the
// watched folder held.
class CostWatch {
public:
    explicit CostWatch(fs::path watched) : folder(std::move(watched)), baseline(residentBytes()) {
        sampler = std::thread([this] {
            while (!stop) {
                sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~CostWatch() { finish(); }
    void finish() {
        if (sampler.joinable()) {
            stop = true;
            sampler.join();
            sample();
        }
    }
    double extraMemoryMb() const { return static_cast<double>(mostResident - baseline) / 1e6; }
    double startMemoryMb() const { return static_cast<double>(baseline) / 1e6; }
    std::uint64_t mostFolderBytes() const { return mostBytes; }
    std::uint64_t folderBytes() const {
        std::uint64_t total = 0;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            std::error_code sizeError;
            const auto size = fs::file_size(it->path(), sizeError);
            total += sizeError ? 0 : size;
        }
        return total;
    }

private:
    static std::uint64_t residentBytes() {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        return counters.WorkingSetSize;
    }
    void sample() {
        mostResident = std::max(mostResident, residentBytes());
        mostBytes = std::max(mostBytes, folderBytes());
    }

    fs::path folder;
    std::uint64_t baseline;
    std::uint64_t mostResident = 0;
    std::uint64_t mostBytes = 0;
    std::atomic<bool> stop{false};
    std::thread sampler;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class WineCheckTest : public WineUpdateTest {
protected:
    // Made anew for each test, but shared by all check() calls within one, which is how tests see
    // what a later check keeps or replaces.
    VeloraUpdateClient client;

    // A skip in the base returns only from the base's SetUp, so identify() runs even then; gtest
    // leaves out just the test body.
    void SetUp() override {
        WineUpdateTest::SetUp();
        client.identify();
    }
    // The check as the request flow runs it, with the release host on the test server.
    UpdateState check() {
        // The state is read as soon as the call returns, so the check has to be finished by then.
        checkForUpdate(&client, client.lifeGuard, "VevovuZezarod", 20261216,
                       wineEnvironment().httpRoot, "/files/release/version_manifest.json");
        return client.currentState();
    }
};

TEST_F(WineCheckTest, ReleaseHostManifestDecisionTable) {
    struct Case {
        std::string manifest;
        UpdateState want;
        const char* version;
        std::uint32_t build;
        const char* notes;
    };
    // Either a higher version or a higher build is enough: 3.0.0 with build 20270101 is an update,
    // and so is 3.2.0 with build 20261215. A leading "v" does not affect the comparison but stays
    // in the stored version. A missing build reads as 0, notes end at their first comma, and a
    // version without quotes is still read.
    const Case cases[] = {
        {manifestWith(R"("version": "3.0.0", "build": 20270101, "notes": "Build first")"),
         UpdateState::UpdateAvailable, "3.0.0", 20270101, "Build first"},
        {manifestWith(R"("version": "v3.1.0", "build": 20261216)"), UpdateState::UpToDate, "v3.1.0", 20261216, ""},
        {manifestWith(R"("version": "3.1.1", "build": 20261216)"), UpdateState::UpdateAvailable, "3.1.1", 20261216, ""},
        {manifestWith(R"("version": "3.2.0", "build": 20261215)"), UpdateState::UpdateAvailable, "3.2.0", 20261215, ""},
        {manifestWith(R"("version": "3.1.0", "notes": "Safer, calmer")"), UpdateState::UpToDate, "3.1.0", 0, "Safer"},
        {manifestWith(R"("version": 3.2.0, "build": 20261216)"), UpdateState::UpdateAvailable, "3.2.0", 20261216, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        serve("release/version_manifest.json", c.manifest);
        EXPECT_EQ(check(), c.want);
        // One client goes through all rows, so the empty notes in the second row also show that
        // "Build first" from the row before was cleared.
        const UpdateInfo info = client.copyInfo();
        EXPECT_EQ(info.latestVersion, c.version);
        EXPECT_EQ(info.latestBuild, c.build);
        EXPECT_EQ(info.releaseNotes, c.notes);
    }
    // A manifest that does not list the product: up to date, the last entry kept.
    serve("release/version_manifest.json", R"({"OtherPlugin": {"version": "9.9.9", "build": 20991231}})");
    // The last row left the state at UpdateAvailable with 3.2.0; this check changes the state but
    // not the stored version.
    EXPECT_EQ(check(), UpdateState::UpToDate);
    EXPECT_EQ(client.copyInfo().latestVersion, "3.2.0");
}

TEST_F(WineCheckTest, RequestsCarryTheUserAgentAFreshQueryAndNoCache) {
    serve("release/version_manifest.json", manifestWith(R"("version": "3.1.0")"));
    const auto before = std::chrono::system_clock::now();
    EXPECT_EQ(check(), UpdateState::UpToDate);
    const std::vector<LoggedRequest> requests = loggedRequests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string prefix = "/files/release/version_manifest.json?t=";
    // This has to hold before the number is cut out below, since substr throws when its start lies
    // past the end of the path.
    ASSERT_EQ(requests[0].path.substr(0, prefix.size()), prefix);
    const long long t = std::stoll(requests[0].path.substr(prefix.size()));
    // Despite its name this is the time before the check, in whole seconds. The query's time may
    // therefore be later by as long as the check took, which the upper bound of 60 s allows for.
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
    EXPECT_GE(t, now - 1);
    EXPECT_LE(t, now + 60);
    EXPECT_EQ(requests[0].userAgent, "VeloraAudioSuite/1.0");
    EXPECT_FALSE((requests[0].pragma + requests[0].cacheControl).empty()) << "the text request bypasses caches";
}

TEST_F(WineCheckTest, FailingSourcesFallBackToTheReleaseHostOrFail) {
    struct Case {
        const char* mirror;    // TunnelUrl, "" for none ($ = the test server)
        const char* release;   // what the release host's manifest path answers
        UpdateState want;
    };
    const std::string refused = "http://127.0.0.1:9";   // nothing listens there
    // The two manifests differ, so the state tells which source answered: UpToDate means the
    // mirror's 3.1.0, UpdateAvailable the release host's 3.2.0. CheckFailed needs both to fail, or
    // the release host alone when no mirror is set. A 302 counts as a failure.
    const Case cases[] = {
        {"$/files/mirror", "files", UpdateState::UpToDate},          // the mirror answers
        {"$/status/404", "files", UpdateState::UpdateAvailable},     // then the release host
        {"$/status/500", "files", UpdateState::UpdateAvailable},
        {"$/empty", "files", UpdateState::UpdateAvailable},
        {"refused", "files", UpdateState::UpdateAvailable},
        {"$/hang", "files", UpdateState::UpdateAvailable},            // after the time-out
        {"", "status/404", UpdateState::CheckFailed},
        {"", "status/302", UpdateState::CheckFailed},
        {"$/status/503", "status/503", UpdateState::CheckFailed},
        {"", "empty", UpdateState::CheckFailed},
        {"", "hang", UpdateState::CheckFailed},
    };
    serve("mirror/version_manifest.json", manifestWith(R"("version": "3.1.0", "build": 20261216)"));
    serve("release/version_manifest.json", manifestWith(R"("version": "3.2.0", "build": 20270101)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << ", release " << c.release);
        std::string mirror = c.mirror;
        if (mirror == "refused") {
            mirror = refused;
        } else if (!mirror.empty() && mirror[0] == '$') {
            mirror = wineEnvironment().httpRoot + mirror.substr(1);
        }
        // Written before the row's client exists, so this row's mirror is in place whenever the
        // client reads the file. With no mirror the key stays, with an empty value.
        settings("[Updates]\nTunnelUrl=" + mirror + "\n");
        // A new client for each row, so a state left by the row before cannot pass for this one's
        // result.
        VeloraUpdateClient fresh;
        fresh.identify();
        const auto started = std::chrono::steady_clock::now();
        // The release column becomes the start of the path: "status/404" asks for
        // /status/404/release/version_manifest.json.
        checkForUpdate(&fresh, fresh.lifeGuard, "VevovuZezarod", 20261216, wineEnvironment().httpRoot,
                       std::string("/") + c.release + "/release/version_manifest.json");
        EXPECT_EQ(fresh.currentState(), c.want);
        // A hang guard, not a speed target: each phase gives up after 2 s.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
}

TEST_F(WineCheckTest, AFailedCheckKeepsTheLastReleaseData) {
    serve("release/version_manifest.json", manifestWith(R"("version": "3.2.0", "build": 20270101, "notes": "n")"));
    EXPECT_EQ(check(), UpdateState::UpdateAvailable);
    // No mirror is set in this test, so without this file no source is left that can answer.
    fs::remove(wineEnvironment().served / "release" / "version_manifest.json");
    EXPECT_EQ(check(), UpdateState::CheckFailed);
    EXPECT_EQ(client.copyInfo().latestVersion, "3.2.0");
    EXPECT_EQ(client.copyInfo().releaseNotes, "n");
}

TEST_F(WineCheckTest, ATrailingSlashInTheMirrorRootDoublesTheSlash) {
    settings("[Updates]\nTunnelUrl=" + url("/files/mirror/") + "\n");
    serve("mirror/version_manifest.json", manifestWith(R"("version": "3.1.0")"));
    // The result does not matter here, only the path the server logged.
    check();
    const std::vector<LoggedRequest> requests = loggedRequests();
    ASSERT_FALSE(requests.empty());
    // The root is used as written: "/files/mirror/" plus "/version_manifest.json" is 36
    // characters, and the cut at 36 leaves out the time query.
    EXPECT_EQ(requests[0].path.substr(0, 36), "/files/mirror//version_manifest.json");
}

TEST_F(WineCheckTest, DeveloperManifestOfOneTo99999BytesEndsTheCheck) {
    // Version 3.9.0 occurs only in the developer's file and the release host offers 3.1.0, so
    // UpdateAvailable can only come from the file.
    const std::string developer = manifestWith(R"("version": "3.9.0", "build": 20990101)");
    serve("release/version_manifest.json", manifestWith(R"("version": "3.1.0", "build": 20261216)"));
    struct Case {
        std::string text;
        UpdateState want;
        bool usesNetwork;
    };
    // Spaces pad the last two texts to exactly 99999 and 100000 bytes, the sizes on either side of
    // the upper limit. At 100000 the file is ignored and the release host is asked, as with an
    // empty file.
    const Case cases[] = {
        {"", UpdateState::UpToDate, true},                                  // 0 bytes: ignored
        {"x", UpdateState::UpToDate, false},                                // 1 byte: used, lists nothing
        {developer + std::string(99999 - developer.size(), ' '), UpdateState::UpdateAvailable, false},
        {developer + std::string(100000 - developer.size(), ' '), UpdateState::UpToDate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        writeBytes("d:\\DevScratch\\version_manifest.json", c.text);
        // The log would still hold the requests of earlier rows. A missing log reads as no
        // requests.
        fs::remove(wineEnvironment().served / "requests.log");
        VeloraUpdateClient fresh;
        fresh.identify();
        checkForUpdate(&fresh, fresh.lifeGuard, "VevovuZezarod", 20261216, wineEnvironment().httpRoot,
                       "/files/release/version_manifest.json");
        EXPECT_EQ(fresh.currentState(), c.want);
        EXPECT_EQ(!loggedRequests().empty(), c.usesNetwork);
    }
    // The text ends at its first NUL.
    writeBytes("d:\\DevScratch\\version_manifest.json", std::string("{}\0", 3) + developer);
    VeloraUpdateClient fresh;
    fresh.identify();
    checkForUpdate(&fresh, fresh.lifeGuard, "VevovuZezarod", 20261216, wineEnvironment().httpRoot,
                   "/files/release/version_manifest.json");
    EXPECT_EQ(fresh.currentState(), UpdateState::UpToDate);
    // Had the text after the NUL been read, this would be 3.9.0; had the release host been asked,
    // 3.1.0.
    EXPECT_EQ(fresh.copyInfo().latestVersion, "");
}

TEST_F(WineCheckTest, DeveloperUrlFileIsTheMirrorOfLastResort) {
    serve("mirror/version_manifest.json", manifestWith(R"("version": "3.1.0", "build": 20261216)"));
    serve("release/version_manifest.json", manifestWith(R"("version": "3.2.0", "build": 20270101)"));
    writeBytes("d:\\DevScratch\\releases\\public_url.txt", url("/files/mirror") + "  \r\n");
    // The spaces and the line end after the address must be dropped. UpToDate shows that the
    // mirror answered, as the release host would have offered 3.2.0.
    EXPECT_EQ(check(), UpdateState::UpToDate);
    // release_url.txt comes before it, and a blank first line there moves on.
    writeBytes(suite / "release_url.txt", std::string("\n").append(url("/status/500")).append("\n"));
    // Only the first line of release_url.txt counts: the failing address on its second line is not
    // used, and public_url.txt still supplies the mirror.
    EXPECT_EQ(check(), UpdateState::UpToDate);
    writeBytes(suite / "release_url.txt", url("/status/500") + "\n");
    // Once release_url.txt gives an address, public_url.txt is not tried even if that address
    // fails; its mirror would have made this UpToDate.
    EXPECT_EQ(check(), UpdateState::UpdateAvailable);   // a failing mirror, then the release host
}

TEST_F(WineCheckTest, DownloadsCountOnlyWhenCompleteAndLongerThan1024Bytes) {
    const fs::path target = profile.root / "download.bin";
    struct Case {
        std::string path;
        std::size_t bytes;   // of the served file
        bool counts;
    };
    // The limit lies between the first two rows: 1024 bytes are too few, 1025 are enough. Length
    // alone does not help a transfer that breaks off.
    const Case cases[] = {
        {"/files/release/a.bin", 1024, false},
        {"/files/release/a.bin", 1025, true},
        {"/files/release/a.bin", 300000, true},
        {"/broken/release/a.bin", 300000, false},   // breaks off half-way
        {"/status/404", 0, false},
        {"/empty", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " " << c.bytes);
        std::string body(c.bytes, '\0');
        for (std::size_t i = 0; i < body.size(); ++i) {
            // Neighbouring bytes differ and the pattern (3, 10, 17, ...) runs through all 256
            // values before repeating, so zero bytes and line ends are covered and a changed byte
            // shows.
            body[i] = static_cast<char>(i * 7 + 3);
        }
        serve("release/a.bin", body);
        // The target is the same file for each row, so its content is compared only where the
        // download counts.
        EXPECT_EQ(httpDownloadFile(url(c.path), target.string()), c.counts);
        if (c.counts) {
            // Compared as a plain condition, so a mismatch does not print up to 300000 bytes.
            EXPECT_TRUE(readBytes(target) == body);
        }
    }
    // Nothing creates "no folder", so the target cannot be opened although the server has the
    // file; the next line has a valid target but no server.
    EXPECT_FALSE(httpDownloadFile(url("/files/release/a.bin"), (profile.root / "no folder" / "x").string()));
    EXPECT_FALSE(httpDownloadFile("http://127.0.0.1:9/x", target.string()));
    const std::vector<LoggedRequest> requests = loggedRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].userAgent, "VeloraAudioSuite/1.0");
    EXPECT_EQ(requests[0].pragma + requests[0].cacheControl, "") << "file requests may be cached";
}

// Mirrors that never trip a phase's time-out, because they keep sending: the check gives up
// on each by the request's own deadline (8 s), never reads more than the manifest's cap,
// and falls back to the release host as for a mirror that cannot be reached. The server
// would go on for a minute.
TEST_F(WineCheckTest, HostileMirrorsHoldTheCheckNoLongerThanItsDeadline) {
    serve("release/version_manifest.json", manifestWith(R"("version": "3.2.0", "build": 20270101)"));
    struct Case {
        const char* mirror;
        const char* release;
        UpdateState want;
    };
    const Case cases[] = {
        {"/endless-chunked", "/files", UpdateState::UpdateAvailable},   // 1 KB every 50 ms
        {"/drip/1500", "/files", UpdateState::UpdateAvailable},         // one byte every 1.5 s
        {"/drip-head/1500", "/files", UpdateState::UpdateAvailable},    // its headers likewise
        {"/flood", "/files", UpdateState::UpdateAvailable},             // as fast as it goes
        {"", "/flood", UpdateState::CheckFailed},                       // the release host itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << ", release " << c.release);
        settings(std::string("[Updates]\nTunnelUrl=") + (*c.mirror != '\0' ? url(c.mirror) : "") + "\n");
        VeloraUpdateClient fresh;
        fresh.identify();
        CostWatch cost(suite);
        const auto started = std::chrono::steady_clock::now();
        checkForUpdate(&fresh, fresh.lifeGuard, "VevovuZezarod", 20261216, wineEnvironment().httpRoot,
                       std::string(c.release) + "/release/version_manifest.json");
        const double held = secondsSince(started);
        cost.finish();
        EXPECT_EQ(fresh.currentState(), c.want);
        // The deadline and a generous margin for a loaded machine; the server goes on for 60 s.
        EXPECT_LT(held, 12.0);
        EXPECT_LT(cost.extraMemoryMb(), 30.0);
        std::printf("[ figures  ] mirror %s release %s: thread held %.2f s, memory %.1f MB +%.1f MB\n", c.mirror,
                    c.release, held, cost.startMemoryMb(), cost.extraMemoryMb());
    }
}

// Updater downloads that drip, announce 2 GB or stream without end: each attempt ends by its
// deadline (28 s), a length above the cap (64 MB) is refused before anything is written, a
// body that passes it is cut off, and nothing stays in the folder.
TEST_F(WineCheckTest, HostileUpdaterDownloadsAreBoundedAndLeaveNothing) {
    const fs::path folder = profile.root / "downloads";
    fs::create_directories(folder);
    struct Case {
        const char* path;
        double heldAtMost;             // seconds, with a margin for a loaded machine
        std::uint64_t writtenAtMost;   // bytes in the folder at any time
    };
    const Case cases[] = {
        {"/drip/1000", 34.0, 5000},                    // one byte a second
        {"/huge", 5.0, 0},                              // announces 2 GB
        {"/flood", 34.0, (64ull << 20) + (1ull << 20)},   // no length, no end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CostWatch cost(folder);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(httpDownloadFile(url(c.path), (folder / "VeloraUpdater.exe.download").string()));
        const double held = secondsSince(started);
        // A request given up on ends at its next read and removes what it wrote.
        while (cost.folderBytes() > 0 && secondsSince(started) < held + 15.0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        cost.finish();
        EXPECT_LT(held, c.heldAtMost);
        EXPECT_LE(cost.mostFolderBytes(), c.writtenAtMost);
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_LT(cost.extraMemoryMb(), 30.0);
        std::printf("[ figures  ] download %s: thread held %.2f s, at most %llu bytes written, memory %.1f MB +%.1f MB\n",
                    c.path, held, static_cast<unsigned long long>(cost.mostFolderBytes()), cost.startMemoryMb(),
                    cost.extraMemoryMb());
    }
}

}  // namespace
