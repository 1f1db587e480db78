// The update panel as a user meets it under Wine: a real window on the test display, driven
// with real window messages from a second thread while the panel's own loop runs; what it
// shows is saved as PNG (tests/update/panel-*.png in the build tree).
#include <windows.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "update/update_choice.h"
#include "update/update_panel.h"
#include "update/update_panel_layout.h"
#include "update/update_panel_window.h"
#include "update/update_request.h"
#include "profile_folder.h"
#include "window_capture.h"

namespace {

using namespace VeloraUpdateShield;

// Looks up to 200 times, 25 ms apart, so about five seconds, and then gives null. The window
// exists before it is shown, so being visible is part of the condition.
HWND waitForPanel() {
    for (int i = 0; i < 200; ++i) {
        if (HWND panel = FindWindowW(L"VeloraUpdatePanelModalCls", nullptr); panel != nullptr && IsWindowVisible(panel)) {
            return panel;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return nullptr;
}

// Packs client coordinates the way mouse messages carry them, y in the high word and x in the low
// one: pixels(100, 288) is 0x01200064. x has to lie between 0 and 65535, or it would spill into y.
LPARAM pixels(int x, int y) { return static_cast<LPARAM>((static_cast<std::uint32_t>(y) << 16) | static_cast<std::uint32_t>(x)); }

// The window's pixel as the screen shows it, opaque ARGB.
std::uint32_t shownAt(const WindowPixels& shot, int x, int y) { return shot.at(x, y) | 0xFF000000u; }

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. Tests
// that read single pixels by size check the size themselves.
WindowPixels capture(HWND window) {
    WindowPixels shot;
    EXPECT_TRUE(captureShownWindow(window, shot));
    return shot;
}

void save(const WindowPixels& shot, const std::wstring& path) { EXPECT_TRUE(savePng(shot, path)); }

// Keeps GDI+ running for the length of each test, with one installed version as the starting
// point. The latest version stays unset unless a test fills it in.
class WinePanelTest : public testing::Test {
protected:
    // The token from GdiplusStartup, which the shutdown needs back.
    ULONG_PTR gdiplus = 0;
    UpdateInfo info;

    void SetUp() override {
        Gdiplus::GdiplusStartupInput startup;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&gdiplus, &startup, nullptr), Gdiplus::Ok);
        info.productName = "VevovuZezarod";
        info.installedVersion = "3.1.0";
        info.installedBuild = 20261216;
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(gdiplus); }

    // Shows the panel; drive runs on another thread with the panel's window once it is up.
    int runPanel(UpdateState state, const std::function<void(HWND)>& drive, void* owner = nullptr) {
        // showUpdatePanel runs its own loop and returns only when the panel ends, so the test's
        // actions come from this second thread. Each drive function has to end the panel itself,
        // by a key, a press or a message, or the call below would never return.
        std::thread driver([&] {
            HWND panel = waitForPanel();
            if (panel == nullptr) {
                ADD_FAILURE() << "no panel window";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(150));   // painted
            drive(panel);
        });
        const int result = showUpdatePanel(owner, info, state);
        // Joined before anything is checked, because drive writes into the caller's local
        // variables. After this the test may read them without a lock.
        driver.join();
        EXPECT_EQ(FindWindowW(L"VeloraUpdatePanelModalCls", nullptr), nullptr) << "the window outlived the panel";
        return result;
    }
};

TEST_F(WinePanelTest, ShowsBothStatesAtTheMonitorsScale) {
    const RECT work = monitorWorkArea(nullptr);
    const float scale = computePanelScale(nullptr, 0.0f);
    // The scale has to be the one that follows from the work area and the DPI of the same monitor.
    EXPECT_FLOAT_EQ(scale, panelScaleFor(work.right - work.left, work.bottom - work.top, 0.0f, windowDpi(nullptr)));
    struct Case {
        UpdateState state;
        const char* latest;
        std::uint32_t build;
        const char* notes;
        const wchar_t* png;
        // Opaque ARGB, because shownAt sets the alpha byte to FF on everything it reads.
        std::uint32_t statusColour;
    };
    const Case cases[] = {
        {UpdateState::UpToDate, "", 0, "", L"panel-up-to-date.png", 0xFF2DB987u},
        {UpdateState::UpdateAvailable, "3.2.0", 20270101, "Wider stage, calmer lows, a new sub-bass mode", L"panel-update-available.png", 0xFFEAB308u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.state));
        info.latestVersion = c.latest;
        info.latestBuild = c.build;
        info.releaseNotes = c.notes;
        // Filled in by the driver thread and read only after runPanel has joined it.
        WindowPixels shot;
        RECT placed{};
        bool cornerCut = false, middleKept = false;
        const int result = runPanel(c.state, [&](HWND panel) {
            GetWindowRect(panel, &placed);
            // The rounded region: the corner pixel is outside it, the middle inside.
            HRGN region = CreateRectRgn(0, 0, 0, 0);
            // GetWindowRgn copies into a region that already exists, which is why an empty one is
            // made first and deleted here afterwards. A window without a region gives ERROR, both
            // flags stay false and the test fails.
            if (GetWindowRgn(panel, region) != ERROR) {
                cornerCut = !PtInRegion(region, 0, 0);
                middleKept = PtInRegion(region, 250, 150) != FALSE;
            }
            DeleteObject(region);
            // The picture is taken before Escape is posted, since the window does not outlive the
            // key.
            shot = capture(panel);
            PostMessageW(panel, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        EXPECT_EQ(result, updateChoiceClose);
        EXPECT_TRUE(cornerCut);
        EXPECT_TRUE(middleKept);
        EXPECT_EQ(placed.right - placed.left, panelPixelWidth(scale));
        EXPECT_EQ(placed.bottom - placed.top, panelPixelHeight(scale));
        // Centred in the work area and not on the whole screen. With a work area from 0 to 1920
        // and a panel 500 wide, the left edge would be at 710.
        EXPECT_EQ(placed.left, work.left + (work.right - work.left - panelPixelWidth(scale)) / 2);
        // Fatal, because the pixel checks below rely on a picture of this size.
        ASSERT_EQ(shot.width, panelPixelWidth(scale));
        save(shot, c.png);
        // The status dot's centre and the background beside it.
        EXPECT_EQ(shownAt(shot, static_cast<int>(23 * scale), static_cast<int>(22 * scale)), c.statusColour);
        // Positions are given in the panel's unscaled units: at a scale of 1.5 the point (250,
        // 264) is read at pixel (375, 396).
        EXPECT_EQ(shownAt(shot, static_cast<int>(250 * scale), static_cast<int>(264 * scale)), 0xFF080A0Fu);
    }
}

TEST_F(WinePanelTest, KeysButtonsAndTheCloseBoxChoose) {
    const float scale = computePanelScale(nullptr, 0.0f);
    // Scales a point of the layout to the nearest pixel. At 1.25 the x of 430 becomes 537.5 and is
    // rounded to 538, where a plain cast would give 537.
    const auto at = [scale](int x, int y) {
        return pixels(static_cast<int>(x * scale + 0.5f), static_cast<int>(y * scale + 0.5f));
    };
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int want;
    };
    const Case cases[] = {
        {"Enter", WM_KEYDOWN, VK_RETURN, 0, updateChoiceLaunch},
        {"Escape", WM_KEYDOWN, VK_ESCAPE, 0, updateChoiceClose},
        {"close message", WM_CLOSE, 0, 0, updateChoiceClose},
        {"primary", WM_LBUTTONDOWN, MK_LBUTTON, at(100, 288), updateChoiceLaunch},
        {"portal", WM_LBUTTONDOWN, MK_LBUTTON, at(300, 288), updateChoicePortal},
        {"close button", WM_LBUTTONDOWN, MK_LBUTTON, at(430, 288), updateChoiceClose},
        {"close box", WM_LBUTTONDOWN, MK_LBUTTON, at(476, 22), updateChoiceClose},
    };
    // Seven ways to answer in two states make fourteen panels. Enter and the primary button launch
    // even when the plug-in is up to date.
    for (const UpdateState state : {UpdateState::UpToDate, UpdateState::UpdateAvailable}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " in state " << static_cast<int>(state));
            // Messages posted by one thread arrive in order, so the idle press and the letter are
            // handled before the case's own message. If one of them ended the panel, its choice
            // would come back instead of the wanted one.
            EXPECT_EQ(runPanel(state, [&](HWND panel) {
                // A press outside every area and other keys change nothing.
                PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, at(250, 200));
                PostMessageW(panel, WM_KEYDOWN, 'A', 0);
                PostMessageW(panel, c.message, c.wParam, c.lParam);
            }), c.want);
        }
    }
}

TEST_F(WinePanelTest, HoverRepaintsTheButtonUnderThePointer) {
    const float scale = computePanelScale(nullptr, 0.0f);
    // A point inside the primary button; the same pixel is read all three times, so only the
    // button's state can change its colour.
    const int bx = static_cast<int>(120 * scale), by = static_cast<int>(274 * scale);
    std::uint32_t before = 0, hovered = 0, left = 0;
    runPanel(UpdateState::UpdateAvailable, [&](HWND panel) {
        before = shownAt(capture(panel), bx, by);
        PostMessageW(panel, WM_MOUSEMOVE, 0, pixels(bx, by));
        // The move is only posted, so the panel's thread needs time to handle it and repaint
        // before the next picture.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const WindowPixels shot = capture(panel);
        hovered = shownAt(shot, bx, by);
        save(shot, L"panel-hover-primary.png");
        // Moves to a point outside every button, after which the normal colour has to come back.
        PostMessageW(panel, WM_MOUSEMOVE, 0, pixels(static_cast<int>(250 * scale), static_cast<int>(200 * scale)));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        left = shownAt(capture(panel), bx, by);
        PostMessageW(panel, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(before, 0xFF102C24u);
    EXPECT_EQ(hovered, 0xFF163E34u);
    EXPECT_EQ(left, 0xFF102C24u);
}

TEST_F(WinePanelTest, APressOnTheHeaderDragsThePanel) {
    const float scale = computePanelScale(nullptr, 0.0f);
    // Sends real input to the system instead of posting to the window, and waits after each step
    // so that it is handled before the next. Without the absolute flag, dx and dy are relative to
    // where the pointer is.
    const auto mouse = [](DWORD flags, int dx = 0, int dy = 0) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = dx;
        input.mi.dy = dy;
        input.mi.dwFlags = flags;
        SendInput(1, &input, sizeof input);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    // The real pointer: press at a logical height, move, release. The header ends at y 43.
    for (const int y : {43, 60}) {
        SCOPED_TRACE(y);
        RECT before{}, after{};
        runPanel(UpdateState::UpToDate, [&](HWND panel) {
            GetWindowRect(panel, &before);
            // SetCursorPos takes screen coordinates, so the scaled point is added to the window's
            // corner.
            SetCursorPos(before.left + static_cast<int>(100 * scale + 0.5f),
                         before.top + static_cast<int>(y * scale + 0.5f));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            mouse(MOUSEEVENTF_LEFTDOWN);
            // Four steps of 10 right and 8 down. Windows may speed up relative moves, so the test
            // asks only whether the panel moved and not how far.
            for (int step = 0; step < 4; ++step) {
                mouse(MOUSEEVENTF_MOVE, 10, 8);
            }
            mouse(MOUSEEVENTF_LEFTUP);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            GetWindowRect(panel, &after);
            PostMessageW(panel, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        // The press at y 43 still drags, while the one at y 60 has to leave the panel where it
        // was.
        EXPECT_EQ(after.left != before.left, y == 43) << before.left << " -> " << after.left;
        // The same width as before: the panel was moved, not resized.
        EXPECT_EQ(after.right - after.left, before.right - before.left);
    }
}

TEST_F(WinePanelTest, CentresOverTheOwnerWindow) {
    // A popup without a frame, so its window rectangle is exactly the position and size given here
    // and the expected centre can be computed from them.
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 100, 80, 1080, 680, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    const float scale = computePanelScale(owner, 0.0f);
    RECT placed{};
    runPanel(UpdateState::UpToDate, [&](HWND panel) {
        GetWindowRect(panel, &placed);
        PostMessageW(panel, WM_KEYDOWN, VK_ESCAPE, 0);
    }, owner);
    // With a panel 500 wide this would be 100 + (1080 - 500) / 2 = 390.
    EXPECT_EQ(placed.left, 100 + (1080 - panelPixelWidth(scale)) / 2);
    EXPECT_EQ(placed.top, 80 + (680 - panelPixelHeight(scale)) / 2);
    DestroyWindow(owner);
}

TEST_F(WinePanelTest, AQuitMessageEndsThePanelAndIsHandedOn) {
    // Taken here because the lambda runs on the driver's thread, while the quit message has to
    // reach the thread that runs the panel.
    const DWORD thread = GetCurrentThreadId();
    EXPECT_EQ(runPanel(UpdateState::UpToDate, [&](HWND) { PostThreadMessageW(thread, WM_QUIT, 7, 0); }),
              updateChoiceClose);
    MSG message{};
    // The panel's loop uses up the quit message, so it has to post it again for the loop outside,
    // with the exit code 7 kept. Removing it here also keeps it from ending the next panel on this
    // thread.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(WinePanelTest, ThePanelGoesWithItsOwnerAndReportsClosed) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 1080, 680, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    // Closing the owner destroys it and the panel it owns, without any choice made.
    EXPECT_EQ(runPanel(UpdateState::UpdateAvailable, [&](HWND) { PostMessageW(owner, WM_CLOSE, 0, 0); }, owner),
              updateChoiceClose);
    // Windows destroys owned windows together with their owner. The panel's loop has to notice
    // that, or it would wait for an answer that can no longer come.
    EXPECT_FALSE(IsWindow(owner));
}

std::vector<std::string> pagesOpened;
void recordPage(const char* url) { pagesOpened.push_back(url); }
// Reports that no panel could be shown, which sends the flow to the message box.
int noPanel(void*, const UpdateInfo&, UpdateState) { return updateChoiceNoPanel; }

TEST_F(WinePanelTest, WithoutThePanelAMessageBoxAsksTheSameQuestion) {
    // Declared before the client, so the folder is destroyed after it.
    testhost::ProfileFolder profile;
    VeloraUpdateClient client;
    client.identify();
    UpdateFlow flow;
    flow.release = {"http://127.0.0.1:9", "/release"};   // nothing answers: the check fails fast
    flow.publisherSha256 = std::string(64, '0');
    flow.portalUrl = "https://portal.example.invalid/";
    flow.repositoryUrl = "https://repository.example.invalid/";
    flow.askUser = noPanel;
    flow.openPage = recordPage;
    struct Case {
        int answer;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {IDNO, {"https://portal.example.invalid/"}},
        {IDYES, {"https://repository.example.invalid/"}},   // no updater anywhere
        {IDCANCEL, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        pagesOpened.clear();
        std::string text;
        std::thread driver([&] {
            HWND box = nullptr;
            // Up to 400 looks 25 ms apart, so about ten seconds, since the failing check comes
            // before the box.
            for (int i = 0; i < 400 && box == nullptr; ++i) {
                // #32770 is the window class of standard dialogs, message boxes included, so the
                // title is needed to find the right one.
                box = FindWindowW(L"#32770", L"Velora Audio Suite - Auto-Updater");
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            if (box == nullptr) {
                ADD_FAILURE() << "no message box";
                return;
            }
            // Zeroed, so a failed read leaves an empty text that the comparison below reports.
            char buffer[512] = {};
            GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);   // the message's static text
            text = buffer;
            // The same command a pressed button sends: the button's id in the low word and a zero
            // notification code above it.
            PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(c.answer), 0);
        });
        handleUpdateRequest(&client, nullptr, flow);
        driver.join();
        EXPECT_EQ(text, "VELORA AUDIO SUITE // UPDATE CONTROL\n\nVevovuZezarod v3.1.0\n\n[YES] Launch VeloraUpdater "
                        "(All 15 Plugins)\n[NO] Open Release Portal\n[CANCEL] Close");
        EXPECT_EQ(pagesOpened, c.pages);
        // The failed check does not keep the question from being asked; it only shows in the
        // state.
        EXPECT_EQ(client.currentState(), UpdateState::CheckFailed);
    }
}

}  // namespace
