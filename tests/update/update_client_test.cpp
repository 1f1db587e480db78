// The update client: identity, applying manifests, the LifeGuard, and a check that reaches
// no manifest.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "profile_folder.h"
#include "update/update_client.h"

namespace {

using namespace VeloraUpdateShield;

// Applies a manifest with the name and build held by the client itself, so identify() must have
// run first; before it the product name is empty. Returns the state the manifest led to.
UpdateState applyTo(VeloraUpdateClient& client, const std::string& manifest) {
    const UpdateInfo info = client.copyInfo();
    EXPECT_TRUE(applyManifest(&client, *client.lifeGuard, manifest, info.productName, info.installedBuild));
    return client.currentState();
}

// The first product carries a higher version and build, so reading the wrong entry would show up
// as an update. VevovuZezarod must stay last: a member it lacks is searched for in the text that
// follows, and a product placed after it would supply its own.
std::string entry(const std::string& members) {
    return "{\n  \"Other\": {\"version\": \"9.0.0\", \"build\": 20991231},\n  \"VevovuZezarod\": {" +
           members + "}\n}\n";
}

TEST(UpdateClient, StartsIdleAndIdentifiesItself) {
    testhost::ProfileFolder profile;
    VeloraUpdateClient client;
    EXPECT_EQ(client.currentState(), UpdateState::Idle);
    EXPECT_TRUE(client.lifeGuard && client.lifeGuard->alive);
    // Construction leaves the identity empty; identify() fills in the installed side and leaves
    // the release side blank until a manifest is applied.
    EXPECT_EQ(client.info.productName, "");
    client.identify();
    const UpdateInfo info = client.copyInfo();
    EXPECT_EQ(info.productName, "VevovuZezarod");
    EXPECT_EQ(info.installedVersion, "3.1.0");
    EXPECT_EQ(info.installedBuild, 20261216u);
    EXPECT_FALSE(info.installedPluginPath.empty());
    EXPECT_EQ(info.latestVersion, "");
    EXPECT_EQ(info.latestBuild, 0u);
}

TEST(UpdateClient, ManifestDecisionTable) {
    struct Case {
        std::string manifest;
        UpdateState want;
        const char* latestVersion;
        std::uint32_t latestBuild;
        const char* notes;
    };
    // The installed release is build 20261216, version 3.1.0. A missing build and the unreadable
    // "soon" both become 0, which leaves the decision to the version: 3.1.0 is equal and 3.0.9
    // lower, so neither is an update. Version and build are stored as the manifest gave them,
    // including the "v" and a build lower than the installed one.
    const Case cases[] = {
        {entry(R"("version": "3.0.0", "build": 20270101, "notes": "New build")"), UpdateState::UpdateAvailable, "3.0.0", 20270101, "New build"},
        {entry(R"("version": "v3.1.0", "build": 20261216)"), UpdateState::UpToDate, "v3.1.0", 20261216, ""},
        {entry(R"("version": "3.1.1", "build": 20261216)"), UpdateState::UpdateAvailable, "3.1.1", 20261216, ""},
        {entry(R"("version": "3.1.0")"), UpdateState::UpToDate, "3.1.0", 0, ""},
        {entry(R"("version": "3.2.0", "build": 20261215)"), UpdateState::UpdateAvailable, "3.2.0", 20261215, ""},
        {entry(R"("version": 3.2.0, "build": "20261216", "notes": "Wider, warmer")"), UpdateState::UpdateAvailable, "3.2.0", 20261216, "Wider"},
        {entry(R"("version": "3.0.9", "build": "soon")"), UpdateState::UpToDate, "3.0.9", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        // Release data outlives a manifest that lacks the product, so a fresh client per row keeps
        // one row's values out of the next.
        VeloraUpdateClient client;
        client.identify();
        EXPECT_EQ(applyTo(client, c.manifest), c.want);
        const UpdateInfo info = client.copyInfo();
        EXPECT_EQ(info.latestVersion, c.latestVersion);
        EXPECT_EQ(info.latestBuild, c.latestBuild);
        EXPECT_EQ(info.releaseNotes, c.notes);
    }
}

// Not finding the product counts as up to date, not as a failure, and leaves the release fields
// untouched. State and data can therefore disagree: at the end the state is UpToDate while
// latestVersion still says 3.2.0.
TEST(UpdateClient, AManifestWithoutTheProductIsUpToDateAndKeepsEarlierData) {
    VeloraUpdateClient client;
    client.identify();
    EXPECT_EQ(applyTo(client, R"({"Other": {"version": "9.9.9", "build": 20991231}})"), UpdateState::UpToDate);
    EXPECT_EQ(client.copyInfo().latestVersion, "");

    EXPECT_EQ(applyTo(client, entry(R"("version": "3.2.0", "build": 20270101, "notes": "n")")),
              UpdateState::UpdateAvailable);
    EXPECT_EQ(applyTo(client, "not a manifest"), UpdateState::UpToDate);   // and back again
    const UpdateInfo info = client.copyInfo();
    EXPECT_EQ(info.latestVersion, "3.2.0");
    EXPECT_EQ(info.latestBuild, 20270101u);
    EXPECT_EQ(info.releaseNotes, "n");
}

TEST(UpdateClient, AResultThatArrivesAfterTeardownWritesNothing) {
    auto* owned = new VeloraUpdateClient;
    owned->identify();
    // This copy must be taken before the delete. It keeps the guard itself in existence, so the
    // alive flag that teardown clears can still be read.
    const std::shared_ptr<VeloraUpdateClient::LifeGuard> guard = owned->lifeGuard;
    // The address a running check kept; hidden from the compiler's use-after-free warning,
    // since handing it on after teardown is exactly what this test does.
    volatile std::uintptr_t kept = reinterpret_cast<std::uintptr_t>(owned);
    delete owned;   // the running work still holds the guard
    auto* client = reinterpret_cast<VeloraUpdateClient*>(static_cast<std::uintptr_t>(kept));
    EXPECT_FALSE(guard->alive);
    // Under AddressSanitizer any touch of the freed client would be reported.
    EXPECT_TRUE(applyManifest(client, *guard, entry(R"("version": "9.0.0", "build": 20991231)"),
                              "VevovuZezarod", 20261216));
    checkForUpdate(client, guard, "VevovuZezarod", 20261216, "http://127.0.0.1:9", "/m");
    // One owner left means that the client gave up its reference on deletion and the check kept
    // none after returning.
    EXPECT_EQ(guard.use_count(), 1);
}

TEST(UpdateClient, ACheckThatReachesNoManifestFailsAndKeepsTheReleaseData) {
    testhost::ProfileFolder profile;
    VeloraUpdateClient client;
    client.identify();
    // Starting from UpdateAvailable makes both effects visible: the state has to change to
    // CheckFailed while 3.2.0 has to remain.
    applyTo(client, entry(R"("version": "3.2.0", "build": 20270101, "notes": "n")"));
    // Port 9 on the loopback answers nothing (and the Linux build has no HTTP client).
    checkForUpdate(&client, client.lifeGuard, "VevovuZezarod", 20261216, "http://127.0.0.1:9",
                   "/releases/version_manifest.json");
    EXPECT_EQ(client.currentState(), UpdateState::CheckFailed);
    EXPECT_EQ(client.copyInfo().latestVersion, "3.2.0");

    // A null client or a null guard must end the call early, without a crash and without
    // disturbing the other client's state.
    checkForUpdate(nullptr, client.lifeGuard, "VevovuZezarod", 20261216, "http://127.0.0.1:9", "/m");
    checkForUpdate(&client, nullptr, "VevovuZezarod", 20261216, "http://127.0.0.1:9", "/m");
    EXPECT_EQ(client.currentState(), UpdateState::CheckFailed);
}

}  // namespace
