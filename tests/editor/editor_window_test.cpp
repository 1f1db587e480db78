// The editor window as a host sees it, under Wine with a real display: opened through the
// module's entry point into a real frame, its class, style, size and region, its clean-up,
// its timer, compact mode, its repaint requests and a fault inside painting.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "profile_folder.h"

namespace {

using editortest::Hooks;
using editortest::shieldRecords;
using editortest::OpenEditor;

std::wstring windowText(HWND window) {
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
}

std::wstring className(HWND window) {
    wchar_t text[128] = {};
    GetClassNameW(window, text, 128);
    return text;
}

SIZE clientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

bool repaintPending(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != 0; }

TEST(EditorWindow, OpensAsAChildOfTheHostWindow) {
    OpenEditor e;
    ASSERT_NE(e.editor, nullptr);
    EXPECT_EQ(className(e.editor), L"VevovuZezarodUI");
    EXPECT_EQ(windowText(e.editor), L"VevovuZezarod v3.1.0");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(e.editor, GWL_STYLE)) & 0xFFFF0000u, 0x56000000u);
    EXPECT_EQ(GetWindowLongW(e.editor, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);
    EXPECT_EQ(GetClassLongW(e.editor, GCL_STYLE), static_cast<DWORD>(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
    EXPECT_EQ(GetParent(e.editor), e.host.window);
    const SIZE size = clientSize(e.editor);
    EXPECT_EQ(size.cx, 1080);
    EXPECT_EQ(size.cy, 680);
    EXPECT_TRUE(IsWindowVisible(e.editor));

    // The rounded region: 1081 x 681 with 12-unit corners.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(e.editor, region), ERROR);
    RECT box{};
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_GE(box.right, 1080);
    EXPECT_GE(box.bottom, 680);
    EXPECT_FALSE(PtInRegion(region, 0, 0)) << "the corner is cut";
    EXPECT_TRUE(PtInRegion(region, 6, 0));
    EXPECT_TRUE(PtInRegion(region, 540, 340));
    DeleteObject(region);

    vst2::ERect* rect = nullptr;
    ASSERT_EQ(e.fx.dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, 1080);
    EXPECT_EQ(rect->bottom, 680);
    EXPECT_EQ(e.fx.dispatch(vst2::effEditIdle), 1);
    EXPECT_EQ(e.probe().timerRunning, 1);
}

TEST(EditorWindow, RefusesANullParent) {
    testhost::Effect fx(Hooks::get().entry);
    EXPECT_EQ(fx.dispatch(vst2::effEditOpen, 0, 0, nullptr), 0);
    EXPECT_EQ(fx.dispatch(vst2::effEditClose), 1);
}

// Twenty opens and closes: each close leaves no window, timer, layer or knob body, and the
// process's GDI objects come back to where they were (where the system counts them).
TEST(EditorWindow, OpenAndCloseTwentyTimesLeavesNothingBehind) {
    testhost::Effect fx(Hooks::get().entry);
    editortest::HostFrame host;
    const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    DWORD gdiAfterFirst = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(fx.dispatch(vst2::effEditOpen, 0, 0, host.window), 1);
        HWND editor = FindWindowExW(host.window, nullptr, L"VevovuZezarodUI", nullptr);
        ASSERT_NE(editor, nullptr);
        WindowPixels picture;
        ASSERT_TRUE(captureWindow(editor, picture));   // layers and knob bodies exist now
        EditorProbe open{};
        Hooks::get().probe(fx.effect, &open);
        EXPECT_EQ(open.layers, 2);
        EXPECT_EQ(open.knobBodies, 1) << "both knobs share one radius";
        EXPECT_EQ(open.timerRunning, 1);

        EXPECT_EQ(fx.dispatch(vst2::effEditClose), 1);
        EditorProbe closed{};
        Hooks::get().probe(fx.effect, &closed);
        EXPECT_EQ(closed.windowOpen, 0);
        EXPECT_EQ(closed.timerRunning, 0);
        EXPECT_EQ(closed.layers, 0);
        EXPECT_EQ(closed.knobBodies, 0);
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_EQ(FindWindowExW(host.window, nullptr, nullptr, nullptr), nullptr);
        const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
        if (round == 0) {
            gdiAfterFirst = gdi;
        } else if (gdiBefore != 0) {
            EXPECT_EQ(gdi, gdiAfterFirst) << "GDI objects left behind by an open and close";
        }
    }
    EXPECT_EQ(fx.dispatch(vst2::effEditClose), 1) << "closing a closed editor";
    if (gdiBefore == 0) {
        std::printf("GetGuiResources gives no figure here: the editor's own state was counted\n");
    } else {
        std::printf("GDI objects: %lu before, %lu after each close\n", static_cast<unsigned long>(gdiBefore),
                    static_cast<unsigned long>(gdiAfterFirst));
    }
}

TEST(EditorWindow, HostDestroyingItsWindowClosesTheEditor) {
    testhost::Effect fx(Hooks::get().entry);
    auto host = std::make_unique<editortest::HostFrame>();
    ASSERT_EQ(fx.dispatch(vst2::effEditOpen, 0, 0, host->window), 1);
    HWND editor = FindWindowExW(host->window, nullptr, L"VevovuZezarodUI", nullptr);
    WindowPixels picture;
    ASSERT_TRUE(captureWindow(editor, picture));
    host.reset();
    EditorProbe p{};
    Hooks::get().probe(fx.effect, &p);
    EXPECT_EQ(p.windowOpen, 0);
    EXPECT_EQ(p.layers, 0);
    EXPECT_EQ(p.knobBodies, 0);
    EXPECT_EQ(fx.dispatch(vst2::effEditClose), 1);
}

TEST(EditorWindow, EffCloseWithTheEditorOpenDestroysIt) {
    editortest::HostFrame host;
    testhost::Effect fx(Hooks::get().entry);
    ASSERT_EQ(fx.dispatch(vst2::effEditOpen, 0, 0, host.window), 1);
    HWND editor = FindWindowExW(host.window, nullptr, L"VevovuZezarodUI", nullptr);
    fx.close();
    EXPECT_FALSE(IsWindow(editor));
}

// With the meter's peak held at 1 the shown level goes 0 -> 0.55 -> 0.7975; with the peak at
// 0 a shown level of 1 falls to 0.78.
TEST(EditorTimer, MeterBallisticsFollowThePeaks) {
    OpenEditor e;
    e.sound();
    e.setMeter(1.0f, 1.0f, 1.0f);
    e.tick();
    EXPECT_FLOAT_EQ(e.probe().meterLevelLeft, 0.55f);
    EXPECT_FLOAT_EQ(e.probe().meterLevelRight, 0.55f);
    e.setMeter(1.0f, 0.0f, 1.0f);   // held: the tick's own decay would move it
    e.tick();
    EXPECT_FLOAT_EQ(e.probe().meterLevelLeft, 0.7975f);
    EXPECT_FLOAT_EQ(e.probe().meterLevelRight, 0.55f * 0.78f);
    e.set(EditorValue::meterLevelLeft, 1.0f);
    e.setMeter(0.0f, 0.0f, 1.0f);
    e.tick();
    EXPECT_FLOAT_EQ(e.probe().meterLevelLeft, 0.78f);
}

TEST(EditorTimer, SleepingAudioGlidesTheCorrelationToPlusOne) {
    OpenEditor e;
    e.silence();
    e.set(EditorValue::correlationDisplay, -1.0f);
    e.setMeter(0.0f, 0.0f, -1.0f);   // the meter's own reading no longer counts
    float expected = -1.0f;
    for (int i = 0; i < 5; ++i) {
        e.tick();
        expected += (1.0f - expected) * 0.24f;
        EXPECT_NEAR(e.probe().correlationDisplay, expected, 1e-6f) << "tick " << i;
    }
    for (int i = 0; i < 100; ++i) {
        e.tick();
    }
    EXPECT_NEAR(e.probe().correlationDisplay, 1.0f, 1e-6f);
    // Awake, the display follows the meter again.
    e.sound();
    e.tick();
    EXPECT_LT(e.probe().correlationDisplay, 1.0f);
}

// A still editor (audio asleep, meters falling to 0, no drag, no typing) repaints while the
// meters fall, once more when they reach 0, and then never again.
TEST(EditorTimer, StillEditorStopsAfterExactlyOneMoreFrame) {
    OpenEditor e;
    e.silence();
    e.setMeter(0.0f, 0.0f, 1.0f);
    e.set(EditorValue::meterLevelLeft, 0.01f);
    e.set(EditorValue::meterLevelRight, 0.0f);
    e.tick();
    std::vector<unsigned> paints;
    std::vector<float> levels;
    for (int i = 0; i < 40; ++i) {
        const unsigned before = e.probe().paintCount;
        e.tick();
        paints.push_back(e.probe().paintCount - before);
        levels.push_back(e.probe().meterLevelLeft);
    }
    std::size_t last = 0;   // the last tick that painted
    for (std::size_t i = 0; i < paints.size(); ++i) {
        if (paints[i] != 0) {
            last = i;
        }
    }
    ASSERT_GT(last, 0u);
    for (std::size_t i = 0; i <= last; ++i) {
        EXPECT_EQ(paints[i], 1u) << "tick " << i;
    }
    EXPECT_EQ(levels[last], 0.0f) << "the last frame shows the meter at rest";
    EXPECT_GT(levels[last - 1], 0.0004f) << "the frame before it still moved";
    EXPECT_EQ(e.probe().wasAnimating, 0);
    EXPECT_LT(last, 30u);

    // A drag in progress keeps it painting.
    e.set(EditorValue::dragTarget, 3.0f);
    const unsigned before = e.probe().paintCount;
    e.tick();
    e.tick();
    EXPECT_EQ(e.probe().paintCount - before, 2u);
}

// The header's compact button: 864 x 544, the host's rectangle and a resize request; pointer
// positions then map back through the 0.8 scale, so the same button at its compact place
// turns it off again.
TEST(EditorCompact, CompactButtonResizesAndTellsTheHost) {
    OpenEditor e;
    testhost::sizeWindowCalls().clear();
    SendMessageW(e.editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1036, 25));
    SendMessageW(e.editor, WM_LBUTTONUP, 0, MAKELPARAM(1036, 25));
    EXPECT_EQ(clientSize(e.editor).cx, 864);
    EXPECT_EQ(clientSize(e.editor).cy, 544);
    vst2::ERect* rect = nullptr;
    ASSERT_EQ(e.fx.dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->right, 864);
    EXPECT_EQ(rect->bottom, 544);
    ASSERT_EQ(testhost::sizeWindowCalls().size(), 1u);
    EXPECT_EQ(testhost::sizeWindowCalls()[0].effect, e.fx.effect);
    EXPECT_EQ(testhost::sizeWindowCalls()[0].width, 864);
    EXPECT_EQ(testhost::sizeWindowCalls()[0].height, 544);
    EXPECT_EQ(e.probe().compact, 1);
    EXPECT_FLOAT_EQ(e.probe().scale, 0.8f);
    const WindowPixels small = e.picture();
    EXPECT_EQ(small.width, 864);
    EXPECT_EQ(small.height, 544);

    // (1036, 25) is window pixel (829, 20) now; the old position hits nothing.
    SendMessageW(e.editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1036, 25));
    EXPECT_EQ(e.probe().compact, 1);
    SendMessageW(e.editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(829, 20));
    EXPECT_EQ(e.probe().compact, 0);
    EXPECT_EQ(clientSize(e.editor).cx, 1080);
    EXPECT_EQ(rect->right, 1080);
    EXPECT_EQ(rect->bottom, 680);
    ASSERT_EQ(testhost::sizeWindowCalls().size(), 2u);
    EXPECT_EQ(testhost::sizeWindowCalls()[1].width, 1080);
}

TEST(EditorCompact, ReopenedEditorKeepsTheCompactSize) {
    OpenEditor e;
    SendMessageW(e.editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1036, 25));
    e.fx.dispatch(vst2::effEditClose);
    ASSERT_EQ(e.fx.dispatch(vst2::effEditOpen, 0, 0, e.host.window), 1);
    HWND editor = FindWindowExW(e.host.window, nullptr, L"VevovuZezarodUI", nullptr);
    EXPECT_EQ(clientSize(editor).cx, 864);
    EXPECT_EQ(clientSize(editor).cy, 544);
    e.editor = editor;
}

// What the host changes repaints an open editor: a parameter, a slot switch, a chunk.
TEST(EditorRepaint, HostChangesAskForARepaint) {
    OpenEditor e;
    UpdateWindow(e.editor);
    ASSERT_FALSE(repaintPending(e.editor));
    e.fx.set(4, 0.9f);
    EXPECT_TRUE(repaintPending(e.editor)) << "setParameter";
    UpdateWindow(e.editor);
    e.fx.set(28, 1.0f);
    EXPECT_TRUE(repaintPending(e.editor)) << "slot switch";
    UpdateWindow(e.editor);
    const std::string chunk = e.fx.chunk();
    EXPECT_EQ(e.fx.setChunk(chunk), 1);
    EXPECT_TRUE(repaintPending(e.editor)) << "chunk load";
    UpdateWindow(e.editor);
    EXPECT_EQ(e.fx.setChunk(std::string("VEVO")), 0);
    EXPECT_FALSE(repaintPending(e.editor)) << "a refused chunk changes nothing";
}

// Faults inside painting: each leaves one "WidenerWndProc" record, the message is answered
// by the system's default procedure, and the next paint draws the console.
TEST(EditorShield, FaultWhilePaintingIsLoggedAndTheNextPaintWorks) {
    testhost::ProfileFolder profile;
    OpenEditor e;
    const std::filesystem::path log = profile.root / "VeloraAudio" / "CrashReports" / "host_shield_log.txt";
    struct Case {
        FaultKind kind;
        const char* exception;
    };
    const Case cases[] = {
        {FaultKind::accessViolation, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
        {FaultKind::cppException, "0xE06D7363 (CPP_EXCEPTION)"},
    };
    std::size_t expectedRecords = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exception);
        const unsigned before = e.probe().paintCount;
        Hooks::get().arm(static_cast<int>(FaultSite::editorPaint), static_cast<int>(c.kind));
        InvalidateRect(e.editor, nullptr, FALSE);
        UpdateWindow(e.editor);
        EXPECT_EQ(e.probe().paintCount, before) << "the faulting paint did not finish";
        EXPECT_FALSE(repaintPending(e.editor)) << "the default procedure validated the window";
        const std::vector<std::string> records = shieldRecords(log);
        ASSERT_EQ(records.size(), ++expectedRecords);
        EXPECT_NE(records.back().find("  Component: WidenerWndProc\n"), std::string::npos) << records.back();
        EXPECT_NE(records.back().find(c.exception), std::string::npos) << records.back();
        EXPECT_EQ(Hooks::get().tripped(e.fx.effect), 0) << "only the audio guard trips the shield";

        // The host's window and the editor go on.
        EXPECT_TRUE(SetWindowTextW(e.host.window, L"still here"));
        EXPECT_EQ(windowText(e.host.window), L"still here");
        InvalidateRect(e.editor, nullptr, FALSE);
        UpdateWindow(e.editor);
        EXPECT_EQ(e.probe().paintCount, before + 1);
        const WindowPixels p = e.picture();
        EXPECT_EQ(distance(editortest::rgb(p.at(937, 300)), editortest::rgb(0xFF080C13)), 0)
            << "the output well is painted";
    }
}

}  // namespace
