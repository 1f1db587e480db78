// The update badge of the real editor: a click with real window messages makes the instance's
// update client check the manifest that the test server on 127.0.0.1 serves as the mirror
// named in settings.ini, the panel shows what it found, and a press on one of its buttons
// leads where it should: the updater the mirror serves, downloaded and verified, started; a
// page (recorded by the test module, never opened); or nothing. Run in place (beside the test
// module) through wine_update_check.py.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "editor_fixture.h"
#include "platform/plugin_module.h"
#include "update/release_endpoints.h"
#include "wine_fixture.h"
#include "window_capture.h"

namespace {

using editortest::OpenEditor;
using namespace updatetest;

// The test module's hooks into the instance's update request.
void usePublisher(const std::string& sha256) {
    using Fn = void (*)(const char*);
    static const Fn f = reinterpret_cast<Fn>(testhost::faultInjectionModule().symbol("vzFaultInjectionUpdatePublisher"));
    f(sha256.c_str());
}
// The pages the request opened since the last call: how many, and the last one.
std::pair<int, std::string> openedPages() {
    using Fn = int (*)(char*, int);
    static const Fn f = reinterpret_cast<Fn>(testhost::faultInjectionModule().symbol("vzFaultInjectionOpenedPages"));
    char page[512] = {};
    const int count = f(page, sizeof page);
    return {count, page};
}

// The panel's logical buttons (500 x 326 units) and the status colours it shows.
struct PanelPress {
    int x, y;
};
constexpr PanelPress primaryButton{126, 288}, portalButton{312, 288}, closeButton{436, 288};
constexpr std::uint32_t updateReadyColour = 0xEAB308u, upToDateColour = 0x2DB987u;
// The header's update badge and the update banner's strip, design units at scale 1.
const LPARAM badgeAt = MAKELPARAM(934, 25);
const LPARAM bannerAt = MAKELPARAM(540, 63);

std::string manifest(const char* version, std::uint32_t build) {
    return std::string(R"({"VevovuZezarod": {"version": ")") + version + R"(", "build": )" + std::to_string(build) +
           R"(, "notes": "Served by the mirror"}})" + "\n";
}

// Under a loaded display Wine refuses every window of a process for a moment now and then:
// whether windows can be made within a few seconds.
bool windowsCanOpen() {
    for (int i = 0; i < 40 && !windowSystemWorks(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return windowSystemWorks();
}

class WineBadgeTest : public WineUpdateTest {
protected:
    fs::path downloadTarget() const { return suite / "VeloraUpdater.exe"; }

    void SetUp() override {
        WineUpdateTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        usePublisher(wineEnvironment().publisher);
        openedPages();
        settings("[Updates]\nTunnelUrl=" + url("/files/mirror") + "\n");
    }
    void TearDown() override {
        usePublisher("");
        removeWhenFree(downloadTarget());
        WineUpdateTest::TearDown();
    }

    // What the panel showed and what was pressed in it.
    struct Shown {
        bool panel = false;
        std::uint32_t statusColour = 0;
    };

    // Clicks the editor there; once a panel shows, reads its status dot and presses the button.
    static Shown clickAndPress(OpenEditor& e, LPARAM at, PanelPress press) {
        Shown shown;
        std::atomic<bool> finished{false};
        std::thread driver([&] {
            HWND panel = awaitUpdatePanel(finished);
            WindowPixels picture;
            if (panel != nullptr && captureShownWindow(panel, picture)) {
                const float scale = static_cast<float>(picture.width) / 500.0f;
                shown.panel = true;
                shown.statusColour = picture.at(static_cast<int>(23 * scale), static_cast<int>(22 * scale));
                PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, updatePanelPoint(panel, press.x, press.y));
            }
        });
        SendMessageW(e.editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(e.editor, WM_LBUTTONUP, 0, at);
        finished = true;
        driver.join();
        return shown;
    }
};

TEST_F(WineBadgeTest, TheBadgeChecksTheMirrorShowsThePanelAndActsOnTheButton) {
    enum class Outcome { updaterStarted, repositoryPage, portalPage, nothing };
    struct Case {
        const char* name;
        std::string served;      // the mirror's manifest
        Updater mirrorUpdater;   // what the mirror serves as the updater
        PanelPress press;
        std::uint32_t wantColour;
        Outcome want;
    };
    const Case cases[] = {
        {"update, primary", manifest("3.2.0", 20270101), Updater::signedByPublisher, primaryButton, updateReadyColour,
         Outcome::updaterStarted},
        {"update, primary, another publisher's updater", manifest("3.2.0", 20270101), Updater::otherPublisher,
         primaryButton, updateReadyColour, Outcome::repositoryPage},
        {"up to date, close", manifest("3.1.0", 20261216), Updater::signedByPublisher, closeButton, upToDateColour,
         Outcome::nothing},
        {"up to date, portal", manifest("3.1.0", 20261216), Updater::signedByPublisher, portalButton, upToDateColour,
         Outcome::portalPage},
    };
    if (!windowsCanOpen()) {
        GTEST_SKIP() << "Wine refuses every window of this process";
    }
    OpenEditor e;
    ASSERT_NE(e.editor, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        removeWhenFree(downloadTarget());
        serve("mirror/version_manifest.json", c.served);
        serve("mirror/precompiled/VeloraUpdater.exe", readBytes(updaterCopy(c.mirrorUpdater)));
        std::optional<Shown> shown;
        for (int attempt = 0; attempt < 3 && !(shown && shown->panel); ++attempt) {
            if (attempt > 0) {
                if (windowSystemWorks()) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::seconds(1));   // and click again
            }
            shown = clickAndPress(e, badgeAt, c.press);
        }
        if (!shown->panel && !windowSystemWorks()) {
            GTEST_SKIP() << "Wine refuses every window of this process (seen under full parallel runs)";
        }
        ASSERT_TRUE(shown->panel) << "no update panel after the click on the badge";
        EXPECT_EQ(shown->statusColour, c.wantColour);

        // The manifest came from the mirror; the release host was never needed.
        const std::vector<LoggedRequest> requests = loggedRequests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].path.rfind("/files/mirror/version_manifest.json?t=", 0), 0u) << requests[0].path;
        const bool downloaded = requests.size() > 1 &&
                                requests[1].path == "/files/mirror/precompiled/VeloraUpdater.exe";
        const bool launched = c.want == Outcome::updaterStarted || c.want == Outcome::repositoryPage;
        EXPECT_EQ(downloaded, launched) << "the updater is looked for only when the user asks for it";

        const auto [pages, page] = openedPages();
        switch (c.want) {
            case Outcome::updaterStarted: {
                const std::vector<std::string> record = waitForRecord();
                ASSERT_EQ(record.size(), 5u);
                EXPECT_EQ(lower(record[0]), lower(downloadTarget().string()));
                EXPECT_EQ(record[1], "--seed-dir");
                EXPECT_EQ(lower(record[2] + "\\"), lower(programFolder())) << "the test module's folder";
                EXPECT_EQ(record[3], "--relaunch");
                EXPECT_EQ(pages, 0);
                break;
            }
            case Outcome::repositoryPage:
                EXPECT_EQ(pages, 1);
                EXPECT_EQ(page, releaseRepositoryUrl);
                EXPECT_FALSE(fs::exists(downloadTarget())) << "an unverified download never stays";
                break;
            case Outcome::portalPage:
                EXPECT_EQ(pages, 1);
                EXPECT_EQ(page, releasePortalUrl);
                break;
            case Outcome::nothing: EXPECT_EQ(pages, 0); break;
        }
        if (c.want != Outcome::updaterStarted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_TRUE(readBytes(wineEnvironment().record).empty()) << "no updater was started";
        }
    }
}

// The banner runs the same request, and only while an update is offered.
TEST_F(WineBadgeTest, TheBannerAsksOnlyWhileAnUpdateIsOffered) {
    if (!windowsCanOpen()) {
        GTEST_SKIP() << "Wine refuses every window of this process";
    }
    OpenEditor e;
    ASSERT_NE(e.editor, nullptr);
    serve("mirror/version_manifest.json", manifest("3.2.0", 20270101));
    EXPECT_FALSE(clickAndPress(e, bannerAt, closeButton).panel) << "no banner before a check found an update";
    EXPECT_TRUE(loggedRequests().empty());

    const Shown fromBadge = clickAndPress(e, badgeAt, closeButton);
    ASSERT_TRUE(fromBadge.panel);
    EXPECT_EQ(fromBadge.statusColour, updateReadyColour);
    const Shown fromBanner = clickAndPress(e, bannerAt, closeButton);
    ASSERT_TRUE(fromBanner.panel);
    EXPECT_EQ(fromBanner.statusColour, updateReadyColour);
    EXPECT_EQ(loggedRequests().size(), 2u) << "each click checks the mirror once";
    EXPECT_EQ(openedPages().first, 0);
}

}  // namespace
