// The console on X11 as a Linux host opens it: the test module loaded through its entry point
// (dlopen, dlsym), effEditOpen with the id of a window the test made on its own connection,
// effEditIdle from the test's thread, real pointer and key events through XTest, and the
// pixels read back from the server.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "console_pixel_states.h"
#include "editor_hooks.h"
#include "profile_folder.h"
#include "x11_host.h"
#include "vst2/vendor_calls.h"

namespace {

using editortest::Hooks;
using pixelstates::distance;
using pixelstates::rgb;
using x11test::OpenX11Editor;

#define NEED_DISPLAY()                          \
    do {                                        \
        std::string why;                        \
        if (!x11test::useSessionDisplay(why)) { \
            GTEST_SKIP() << why;                \
        }                                       \
    } while (false)

struct WindowBox {
    int x, y, width, height;
};
WindowBox boxOf(Display* display, Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    return {a.x, a.y, a.width, a.height};
}

vst2::ERect editorRect(const testhost::Effect& fx) {
    vst2::ERect* rect = nullptr;
    EXPECT_EQ(fx.dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
    return rect != nullptr ? *rect : vst2::ERect{};
}

// Every GUI test, and every editor a test opens, connects right after the last connection
// closed: a server that resets when its last client leaves refuses or drops some of them.
TEST(XSession, TakesAConnectionRightAfterTheLastOneClosed) {
    NEED_DISPLAY();
    for (int i = 0; i < 200; ++i) {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "connection " << i;
        XSync(display, False);
        XCloseDisplay(display);
    }
}

TEST(X11Editor, OpensAsAChildOfTheHostWindowAtItsSize) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    testhost::Effect fx(Hooks::get().entry);
    EXPECT_EQ(fx.effect->flags, 0x31);
    const vst2::ERect before = editorRect(fx);
    EXPECT_EQ(before.right - before.left, 1080);
    EXPECT_EQ(before.bottom - before.top, 680);
    fx.close();

    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u) << "one child window of the host's";
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_NE(XQueryTree(e.host.display, e.editor, &root, &parent, &children, &count), 0);
    if (children != nullptr) {
        XFree(children);
    }
    EXPECT_EQ(parent, e.host.window);
    const WindowBox box = boxOf(e.host.display, e.editor);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.width, 1080);
    EXPECT_EQ(box.height, 680);
    const vst2::ERect after = editorRect(e.fx);
    EXPECT_EQ(after.right, 1080);
    EXPECT_EQ(after.bottom, 680);
    EXPECT_EQ(e.probe().windowOpen, 1);

    // A parent that is no window: nothing opens and nothing is left.
    e.fx.dispatch(vst2::effEditClose);
    EXPECT_EQ(
        e.fx.dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t{0x7FFFFF})),
        0);
    EXPECT_EQ(e.probe().windowOpen, 0);
}

TEST(X11Editor, TwentyOpensAndClosesLeaveNothingBehind) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    testhost::Effect fx(Hooks::get().entry);
    x11test::HostWindow host(1080, 680);
    ASSERT_NE(host.display, nullptr);
    const int threadsBefore = x11test::threadCount();
    const int connectionsBefore = x11test::serverConnections();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(fx.dispatch(vst2::effEditOpen, 0, reinterpret_cast<std::intptr_t>(host.display),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(host.window))),
                  1);
        EXPECT_EQ(host.children().size(), 1u);
        fx.dispatch(vst2::effEditIdle);
        if (i % 5 == 0) {
            // Some with the preset menu showing, which has a window of its own.
            const Window editor = host.children().at(0);
            XSync(host.display, False);
            fx.dispatch(vst2::effEditIdle);
            x11test::click(host, editor, 545, 25);
            fx.dispatch(vst2::effEditIdle);
            EXPECT_EQ(x11test::popupWindows(host).size(), 1u);
        }
        fx.dispatch(vst2::effEditClose);
        XSync(host.display, False);
        EXPECT_TRUE(host.children().empty()) << "no window of ours in the host's";
        EXPECT_TRUE(x11test::popupWindows(host).empty()) << "no menu left on the screen";
        EXPECT_LE(x11test::countSettledAtMost(x11test::threadCount, threadsBefore), threadsBefore)
            << "no thread left running";
        if (connectionsBefore >= 0) {
            EXPECT_LE(x11test::countSettledAtMost(x11test::serverConnections, connectionsBefore),
                      connectionsBefore)
                << "our connection closed, with every window and pixmap it held";
        }
    }
    EditorProbe probe{};
    Hooks::get().probe(fx.effect, &probe);
    EXPECT_EQ(probe.windowOpen, 0);
    EXPECT_EQ(probe.layers, 0);
    EXPECT_EQ(probe.timerRunning, 0);
}

// A host that destroys its window before effEditClose takes ours with it: the editor sees
// it go, later idle calls and the close answer as usual, and nothing of ours is left (an X
// error on our connection must not end the host's process).
TEST(X11Editor, HostDestroyingItsWindowFirstLeavesNothingBehind) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    testhost::Effect fx(Hooks::get().entry);
    const int threadsBefore = x11test::threadCount();
    const int connectionsBefore = x11test::serverConnections();
    {
        x11test::HostWindow host(1080, 680);
        ASSERT_EQ(fx.dispatch(vst2::effEditOpen, 0, reinterpret_cast<std::intptr_t>(host.display),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(host.window))),
                  1);
        fx.dispatch(vst2::effEditIdle);
        XDestroyWindow(host.display, host.window);
        host.window = 0;
        XSync(host.display, False);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(fx.dispatch(vst2::effEditIdle), 1);
        }
        EXPECT_EQ(fx.dispatch(vst2::effEditClose), 1);
    }
    EXPECT_LE(x11test::countSettledAtMost(x11test::threadCount, threadsBefore), threadsBefore);
    if (connectionsBefore >= 0) {
        EXPECT_LE(x11test::countSettledAtMost(x11test::serverConnections, connectionsBefore),
                  connectionsBefore);
    }
    EditorProbe probe{};
    Hooks::get().probe(fx.effect, &probe);
    EXPECT_EQ(probe.windowOpen, 0);
}

struct Probe {
    const char* what;
    int x, y;
    pixelstates::Rgb want;
    int tolerance;
};

// Points of the still console whose colours the layout and the palette give, at scale s.
std::vector<Probe> stillProbes(float s) {
    auto at = [s](int v) { return static_cast<int>(static_cast<float>(v) * s); };
    return {
        {"ACTIVE lit cyan", at(268), at(34),
         pixelstates::over(pixelstates::headerAt(34), 0x2A6EC4E8), 6},
        {"the power dot green", at(1016), at(25), rgb(0x34D399), 6},
        {"the output well", at(937), at(300), rgb(0x080C13), 3},
    };
}

void expectProbes(const x11test::Picture& p, const std::vector<Probe>& probes) {
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.what);
        ASSERT_LT(probe.x, p.width);
        ASSERT_LT(probe.y, p.height);
        const pixelstates::Rgb got = p.rgbAt(probe.x, probe.y);
        EXPECT_LE(distance(got, probe.want), probe.tolerance)
            << "at " << probe.x << "," << probe.y << ": " << got.r << " " << got.g << " " << got.b;
    }
}

// Text is ink where the labels sit: a bright pixel inside the title's rectangle.
bool inkIn(const x11test::Picture& p, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const pixelstates::Rgb c = p.rgbAt(x, y);
            if (c.r + c.g + c.b > 3 * 120) {
                return true;
            }
        }
    }
    return false;
}

TEST(X11Editor, StillEditorShowsItsLastFrame) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u);
    e.settle();
    const x11test::Picture p = e.picture();
    std::cout << "picture: " << p.save("editor-open").string() << "\n";
    ASSERT_EQ(p.width, 1080);
    ASSERT_EQ(p.height, 680);
    expectProbes(p, stillProbes(1.0f));
    EXPECT_TRUE(inkIn(p, 20, 10, 250, 40)) << "the title";
    EXPECT_GT(e.probe().paintCount, 0u);

    // Still: further idle calls compose nothing and the screen keeps the frame.
    const unsigned painted = e.probe().paintCount;
    e.idle(5);
    EXPECT_EQ(e.probe().paintCount, painted);
    expectProbes(e.picture(), stillProbes(1.0f));
}

TEST(X11Editor, CompactModeResizesAndAsksTheHost) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u);
    e.settle();
    testhost::sizeWindowCalls().clear();
    x11test::click(e.host, e.editor, 1036, 25);
    e.settle();
    const WindowBox box = boxOf(e.host.display, e.editor);
    EXPECT_EQ(box.width, 864);
    EXPECT_EQ(box.height, 544);
    const vst2::ERect rect = editorRect(e.fx);
    EXPECT_EQ(rect.right, 864);
    EXPECT_EQ(rect.bottom, 544);
    ASSERT_EQ(testhost::sizeWindowCalls().size(), 1u);
    EXPECT_EQ(testhost::sizeWindowCalls()[0].effect, e.fx.effect);
    EXPECT_EQ(testhost::sizeWindowCalls()[0].width, 864);
    EXPECT_EQ(testhost::sizeWindowCalls()[0].height, 544);
    EXPECT_EQ(e.probe().compact, 1);
    x11test::Picture p = e.picture();
    std::cout << "picture: " << p.save("editor-compact").string() << "\n";
    expectProbes(p, stillProbes(0.8f));

    // Reopened, the editor keeps its compact size, the size the host was last told.
    e.fx.dispatch(vst2::effEditClose);
    ASSERT_EQ(e.fx.dispatch(vst2::effEditOpen, 0, reinterpret_cast<std::intptr_t>(e.host.display),
                            reinterpret_cast<void*>(static_cast<std::uintptr_t>(e.host.window))),
              1);
    ASSERT_EQ(e.host.children().size(), 1u);
    e.editor = e.host.children()[0];
    EXPECT_EQ(boxOf(e.host.display, e.editor).width, 864);
    EXPECT_EQ(boxOf(e.host.display, e.editor).height, 544);
    EXPECT_EQ(testhost::sizeWindowCalls().size(), 1u) << "nothing new to ask";
    e.settle();

    // Back at full size: the compact button sits at (829, 20) now.
    x11test::click(e.host, e.editor, 829, 20);
    e.settle();
    EXPECT_EQ(e.probe().compact, 0);
    EXPECT_EQ(boxOf(e.host.display, e.editor).width, 1080);
    ASSERT_EQ(testhost::sizeWindowCalls().size(), 2u);
    EXPECT_EQ(testhost::sizeWindowCalls()[1].width, 1080);
    EXPECT_EQ(testhost::sizeWindowCalls()[1].height, 680);
    expectProbes(e.picture(), stillProbes(1.0f));
}

TEST(X11Editor, SeesTheHostResizeItsWindow) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u);
    e.settle();
    EXPECT_EQ(e.probe().hostWidth, 1080);
    XResizeWindow(e.host.display, e.host.window, 1200, 760);
    XSync(e.host.display, False);
    e.settle();
    EXPECT_EQ(e.probe().hostWidth, 1200) << "ConfigureNotify of the host's window";
    EXPECT_EQ(e.probe().hostHeight, 760);
    EXPECT_EQ(boxOf(e.host.display, e.editor).width, 1080) << "the editor keeps its size";
    expectProbes(e.picture(), stillProbes(1.0f));
}

// A host that never calls effEditIdle: the editor's own thread draws it, and stops drawing as
// soon as the host's calls come.
TEST(X11Editor, AnimatesInAHostThatNeverCallsIdle) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u);
    unsigned painted = 0;
    for (int wait = 0; wait < 100 && painted == 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        painted = e.probe().paintCount;
    }
    ASSERT_GT(painted, 0u) << "the fallback thread painted";
    for (int wait = 0; wait < 50; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XSync(e.host.display, False);
    }
    expectProbes(e.picture(), stillProbes(1.0f));
    EXPECT_EQ(e.probe().timerRunning, 1);

    // It takes the pointer too; what it tells the host then comes on its own thread, the
    // only one such a host leaves it.
    e.fx.set(23, 0.0f);
    testhost::automateCalls().clear();
    x11test::click(e.host, e.editor, 36, 200);
    for (int wait = 0; wait < 100 && e.fx.get(23) == 0.0f; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(e.fx.get(23), 1.0f);
    // An idle call waits for the thread's tick and keeps it away while the record is read.
    e.fx.dispatch(vst2::effEditIdle);
    ASSERT_FALSE(testhost::automateCalls().empty());
    EXPECT_NE(testhost::automateCalls().back().thread, std::this_thread::get_id());
}

// One step of a gesture through real X events, in window pixels of the editor at scale 1.
struct Step {
    enum Kind { press, move, release, click, doubleClick, wheelUp, wheelDown, keys, hostKey, undoKey, redoKey, redoShiftKey } kind;
    int x = 0;
    int y = 0;
    const char* text = "";
};

struct GestureCase {
    const char* name;
    std::vector<std::pair<int, float>> setup;   // host values first, through setParameter
    std::vector<Step> steps;
    int index;    // the parameter the gesture changes
    float want;   // and its value afterwards, which the host also heard last
};

void play(const OpenX11Editor& e, const Step& step) {
    const x11test::HostWindow& h = e.host;
    switch (step.kind) {
        case Step::press:
            x11test::pointerTo(h, e.editor, step.x, step.y);
            x11test::button(h, Button1, true);
            break;
        case Step::move: x11test::pointerTo(h, e.editor, step.x, step.y); break;
        case Step::release: x11test::button(h, Button1, false); break;
        case Step::click: x11test::click(h, e.editor, step.x, step.y); break;
        case Step::doubleClick:
            x11test::click(h, e.editor, step.x, step.y);
            x11test::click(h, e.editor, step.x, step.y);
            break;
        case Step::wheelUp:
        case Step::wheelDown: {
            const unsigned wheel = step.kind == Step::wheelUp ? Button4 : Button5;
            x11test::pointerTo(h, e.editor, step.x, step.y);
            x11test::button(h, wheel, true);
            x11test::button(h, wheel, false);
            break;
        }
        case Step::keys: x11test::typeKeys(h, step.text); break;
        case Step::hostKey:
            // effEditKeyDown: the character in index, the VST key in value, the modifier bits
            // in opt.
            e.fx.dispatch(vst2::effEditKeyDown, step.x, step.y, nullptr, std::atof(step.text));
            break;
        case Step::undoKey: x11test::controlKey(h, XK_z, false); break;
        case Step::redoKey: x11test::controlKey(h, XK_y, false); break;
        case Step::redoShiftKey: x11test::controlKey(h, XK_z, true); break;
    }
    e.idle(2);
}

TEST(X11Input, GesturesThroughRealEvents) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u);
    e.settle();
    const GestureCase cases[] = {
        {"drag DEPTH up 80",
         {{12, 0.0f}},
         {{Step::press, 225, 315}, {Step::move, 225, 275}, {Step::move, 225, 235}, {Step::release}},
         12,
         0.5f},
        {"wheel up a notch", {{12, 0.5f}}, {{Step::wheelUp, 225, 315}}, 12, 0.52f},
        {"wheel down a notch", {{12, 0.5f}}, {{Step::wheelDown, 225, 315}}, 12, 0.48f},
        {"double-click MONO FREQ", {{2, 0.9f}}, {{Step::doubleClick, 228, 626}}, 2, 0.35714287f},
        {"typing 1 2 . Enter into a WIDTH",
         {{4, 0.5f}},
         {{Step::click, 120, 440}, {Step::keys, 0, 0, "12.\r"}},
         4,
         0.06f},
        {"typing -5 on the keypad's sign into a GRAVITY",
         {{22, 0.5f}},
         {{Step::click, 865, 190}, {Step::keys, 0, 0, "-5\r"}},
         22,
         0.475f},
        {"keys a host forwards: 5 0 Enter",
         {{4, 0.5f}},
         {{Step::click, 120, 440},
          {Step::hostKey, '5', 0},
          {Step::hostKey, '0', 0},
          {Step::hostKey, 0, 4}},
         4,
         0.25f},
        {"HIGH solo toggles on", {{23, 0.0f}}, {{Step::click, 36, 200}}, 23, 1.0f},
        {"and off", {{23, 1.0f}}, {{Step::click, 36, 200}}, 23, 0.0f},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [index, value] : c.setup) {
            e.fx.set(index, value);
        }
        e.idle();
        testhost::automateCalls().clear();
        for (const Step& step : c.steps) {
            play(e, step);
        }
        EXPECT_NEAR(e.fx.get(c.index), c.want, 2e-6f);
        float heard = -1.0f;
        for (const testhost::AutomateCall& call : testhost::automateCalls()) {
            if (call.effect == e.fx.effect && call.index == c.index) {
                heard = call.value;
            }
            // The host drives idle: what the editor tells it comes on the host's thread.
            EXPECT_EQ(call.thread, std::this_thread::get_id());
        }
        EXPECT_NEAR(heard, c.want, 2e-6f) << "the host heard the last value";
        EXPECT_EQ(e.probe().dragTarget, -1);
        play(e, {Step::click, 700, 600});   // no typing left for the next case
    }
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the host holds of the instance: every value, the program and the state it saves.
struct HostView {
    std::vector<float> values;
    std::intptr_t program = 0;
    std::string chunk;
};
HostView hostView(const testhost::Effect& fx) {
    HostView v;
    for (int i = 0; i < 29; ++i) {
        v.values.push_back(fx.get(i));
    }
    v.program = fx.dispatch(vst2::effGetProgram);
    v.chunk = fx.chunk();
    return v;
}

// The last value the host heard of each parameter since the record was cleared.
std::map<int, float> heardValues(const testhost::Effect& fx) {
    std::map<int, float> heard;
    for (const testhost::AutomateCall& call : testhost::automateCalls()) {
        if (call.effect == fx.effect) {
            heard[call.index] = call.value;
        }
    }
    return heard;
}

// One undo or redo moved the instance from `from` to `to`: every value, the program and the
// saved state are `to`'s, the host heard each value that moved, and the session file holds
// the state again.
void expectMoved(const OpenX11Editor& e, const testhost::ProfileFolder& profile, const HostView& from,
                 const HostView& to) {
    const HostView now = hostView(e.fx);
    const std::map<int, float> heard = heardValues(e.fx);
    for (int i = 0; i < 29; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(now.values[i], to.values[i]);
        if (from.values[i] != to.values[i]) {
            ASSERT_EQ(heard.count(i), 1u) << "the host hears what the step moves";
            EXPECT_EQ(heard.at(i), to.values[i]);
        }
    }
    EXPECT_EQ(now.program, to.program);
    EXPECT_EQ(now.chunk, to.chunk);
    EXPECT_EQ(fileText(profile.vaultFile()), now.chunk) << "the session file is saved";
}

// Every kind of console edit is one step: undone by Ctrl+Z and by the header's undo arrow,
// redone by Ctrl+Y and Ctrl+Shift+Z (real key events), each time telling the host and saving
// the session file.
TEST(X11Undo, EveryGestureUndoesAndRedoes) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u);
    e.settle();
    const GestureCase cases[] = {
        {"drag DEPTH up 80",
         {{12, 0.0f}},
         {{Step::press, 225, 315}, {Step::move, 225, 275}, {Step::move, 225, 235}, {Step::release}},
         12,
         0.5f},
        // LINK is the editor's own and no step: the drag moves three widths in one step.
        {"a drag of the HIGH width with LINK",
         {{4, 0.5f}, {11, 0.5f}, {18, 0.5f}},
         {{Step::click, 705, 25},
          {Step::press, 120, 190},
          {Step::move, 120, 170},
          {Step::move, 120, 150},
          {Step::release},
          {Step::click, 705, 25}},
         18,
         0.75f},
        {"a wheel run of three notches", {{12, 0.5f}},
         {{Step::wheelUp, 225, 315}, {Step::wheelUp, 225, 315}, {Step::wheelUp, 225, 315}}, 12, 0.56f},
        {"typing 1 2 . Enter into a WIDTH",
         {{4, 0.5f}},
         {{Step::click, 120, 440}, {Step::keys, 0, 0, "12.\r"}},
         4,
         0.06f},
        {"HIGH solo toggles on", {{23, 0.0f}}, {{Step::click, 36, 200}}, 23, 1.0f},
        {"double-click MONO FREQ", {{2, 0.9f}}, {{Step::doubleClick, 228, 626}}, 2, 0.35714287f},
        {"the next program", {}, {{Step::click, 653, 25}}, -1, 0.0f},
        // What COPY moves is slot B, which the state of slot A does not show: the next test
        // reads it.
        {"COPY", {{12, 0.3f}}, {{Step::click, 396, 25}}, -1, 0.0f},
        {"slot B", {{12, 0.2f}}, {{Step::click, 357, 25}}, 28, 1.0f},
        {"and back to A", {}, {{Step::click, 333, 25}}, 28, 0.0f},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [index, value] : c.setup) {
            e.fx.set(index, value);
        }
        e.idle();
        const HostView before = hostView(e.fx);
        for (const Step& step : c.steps) {
            play(e, step);
        }
        const HostView after = hostView(e.fx);
        if (c.index >= 0) {
            EXPECT_NEAR(after.values[c.index], c.want, 2e-6f);
        }
        if (c.index >= 0) {
            EXPECT_NE(after.chunk, before.chunk) << "the gesture changed something";
        }
        const Step undos[] = {{Step::undoKey}, {Step::click, 219, 25}};
        const Step redos[] = {{Step::redoKey}, {Step::redoShiftKey}};
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            testhost::automateCalls().clear();
            play(e, undos[round]);
            expectMoved(e, profile, after, before);
            if (&c == &cases[0] && round == 0) {
                // The header's arrows: nothing older to undo (dim), the drag to redo (lit).
                e.settle();
                std::cout << "picture: " << e.picture().save("undo-redo-arrows").string() << "\n";
            }
            testhost::automateCalls().clear();
            play(e, redos[round]);
            expectMoved(e, profile, before, after);
        }
        play(e, {Step::click, 700, 600});   // no typing left for the next case
    }
}

// Host automation is not a step: an undo takes back the console's last edit and leaves what
// the host set since; a new edit after an undo drops the redo; the host's keys with Control
// (effEditKeyDown's modifier bits) undo and redo too.
TEST(X11Undo, HostChangesStayOutAndANewEditDropsTheRedo) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u);
    e.settle();
    e.fx.set(23, 0.0f);
    play(e, {Step::click, 36, 200});   // HIGH solo on
    ASSERT_EQ(e.fx.get(23), 1.0f);
    e.fx.set(12, 0.7f);   // the host automates DEPTH
    e.idle();
    testhost::automateCalls().clear();
    play(e, {Step::undoKey});
    EXPECT_EQ(e.fx.get(23), 0.0f);
    EXPECT_NEAR(e.fx.get(12), 0.7f, 1e-6f) << "the host's value stays";
    EXPECT_EQ(heardValues(e.fx).count(12), 0u);
    play(e, {Step::undoKey});   // nothing older: nothing moves
    EXPECT_EQ(e.fx.get(23), 0.0f);

    // Control+Y from the host redoes, Control+Z undoes (8 = Control).
    play(e, {Step::hostKey, 'y', 0, "8"});
    EXPECT_EQ(e.fx.get(23), 1.0f);
    play(e, {Step::hostKey, 'z', 0, "8"});
    EXPECT_EQ(e.fx.get(23), 0.0f);

    // A new edit after the undo: the solo cannot be redone any more.
    play(e, {Step::click, 62, 200});   // HIGH mute on
    const float mute = e.fx.get(24);
    play(e, {Step::redoKey});
    EXPECT_EQ(e.fx.get(23), 0.0f);
    EXPECT_EQ(e.fx.get(24), mute);
    // Reopened, the editor keeps its history.
    e.fx.dispatch(vst2::effEditClose);
    ASSERT_EQ(e.fx.dispatch(vst2::effEditOpen, 0, reinterpret_cast<std::intptr_t>(e.host.display),
                            reinterpret_cast<void*>(e.host.window)),
              1);
    const std::vector<Window> children = e.host.children();
    ASSERT_EQ(children.size(), 1u);
    e.editor = children[0];
    e.settle();
    play(e, {Step::hostKey, 'z', 0, "8"});
    EXPECT_NE(e.fx.get(24), mute);
    // COPY undone: slot B holds what it held before, redone: A's values.
    const float depthOfB = [&] {
        e.fx.set(28, 1.0f);
        const float depth = e.fx.get(12);
        e.fx.set(28, 0.0f);
        return depth;
    }();
    ASSERT_NE(depthOfB, e.fx.get(12));
    play(e, {Step::click, 396, 25});
    play(e, {Step::undoKey});
    e.fx.set(28, 1.0f);
    EXPECT_EQ(e.fx.get(12), depthOfB) << "slot B as it was";
    e.fx.set(28, 0.0f);
    const float depthOfA = e.fx.get(12);
    play(e, {Step::redoKey});
    e.fx.set(28, 1.0f);
    EXPECT_EQ(e.fx.get(12), depthOfA) << "slot B a copy of A again";
    e.fx.set(28, 0.0f);
}

// The name button opens the menu in a window of its own under it; a click on a row loads that
// program, a click elsewhere closes it and changes nothing.
TEST(X11Input, PresetMenuChoosesAProgramAndCloses) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u);
    e.settle();
    ASSERT_EQ(e.fx.dispatch(vst2::effGetProgram), 0);
    play(e, {Step::click, 545, 25});
    std::vector<Window> menus = x11test::popupWindows(e.host);
    ASSERT_EQ(menus.size(), 1u);
    const WindowBox menu = boxOf(e.host.display, menus[0]);
    EXPECT_EQ(menu.x, 452) << "under the name button";
    EXPECT_EQ(menu.y, 38);
    e.settle();
    // As a user sees it: the screen, the menu over the editor (the host's window alone does not
    // hold the pixels another window covers).
    std::cout << "picture: "
              << x11test::pictureOf(e.host.display, DefaultRootWindow(e.host.display))
                     .save("editor-under-menu")
                     .string()
              << "\n";
    {
        // The menu's own pixels: the current row is marked, the rows carry their names.
        const x11test::Picture p = x11test::pictureOf(e.host.display, menus[0]);
        ASSERT_EQ(p.width, menu.width);
        std::cout << "picture: " << p.save("preset-menu").string() << "\n";
        EXPECT_TRUE(inkIn(p, 20, 4, p.width - 4, 22)) << "the first row's name";
        EXPECT_TRUE(inkIn(p, 20, 4 + 18 * 31, p.width - 4, 4 + 18 * 32)) << "the last row's name";
    }
    testhost::automateCalls().clear();
    // The fourth row (program 3), in the menu's own window.
    x11test::click(e.host, menus[0], 60, 4 + 18 * 3 + 9);
    e.idle(2);
    EXPECT_EQ(e.fx.dispatch(vst2::effGetProgram), 3);
    EXPECT_TRUE(x11test::popupWindows(e.host).empty());
    EXPECT_FALSE(testhost::automateCalls().empty()) << "the host hears the program's values";

    // Opened again and dismissed by a click elsewhere: nothing changes.
    play(e, {Step::click, 545, 25});
    ASSERT_EQ(x11test::popupWindows(e.host).size(), 1u);
    testhost::automateCalls().clear();
    play(e, {Step::click, 900, 620});
    EXPECT_TRUE(x11test::popupWindows(e.host).empty());
    EXPECT_EQ(e.fx.dispatch(vst2::effGetProgram), 3);
    EXPECT_TRUE(testhost::automateCalls().empty());
    // The editor still takes the pointer.
    e.fx.set(23, 0.0f);
    play(e, {Step::click, 36, 200});
    EXPECT_EQ(e.fx.get(23), 1.0f);
}

// A fault inside painting: one record of the editor window's component, the host's window and
// the editor go on, and the next frame paints the console.
TEST(X11Shield, FaultWhilePaintingIsLoggedAndTheNextFramePaints) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u);
    e.settle();
    const std::filesystem::path log =
        profile.root / "VeloraAudio" / "CrashReports" / "host_shield_log.txt";
    const unsigned before = e.probe().paintCount;
    Hooks::get().arm(static_cast<int>(FaultSite::editorPaint),
                     static_cast<int>(FaultKind::cppException));
    e.fx.set(12, 0.25f);   // a host change asks for a frame
    e.idle();
    EXPECT_EQ(e.probe().paintCount, before) << "the faulting frame did not finish";
    const std::vector<std::string> records = editortest::shieldRecords(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find("  Component: WidenerWndProc\n"), std::string::npos) << records[0];
    EXPECT_EQ(Hooks::get().tripped(e.fx.effect), 0) << "only the audio guard trips the shield";

    // The host's window still works; the editor paints the next frame whole.
    XStoreName(e.host.display, e.host.window, "still here");
    char* name = nullptr;
    ASSERT_NE(XFetchName(e.host.display, e.host.window, &name), 0);
    EXPECT_STREQ(name, "still here");
    XFree(name);
    e.settle();
    EXPECT_GT(e.probe().paintCount, before);
    EXPECT_EQ(editortest::shieldRecords(log).size(), 1u);
    expectProbes(e.picture(), stillProbes(1.0f));
    // And takes the pointer.
    e.fx.set(23, 0.0f);
    play(e, {Step::click, 36, 200});
    EXPECT_EQ(e.fx.get(23), 1.0f);
}

// The table of states every backend's pixel tests share, here as the X server shows the
// console in the host's window.
TEST(X11Pixels, EveryStateShowsItsColoursOnTheScreen) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    int number = 0;
    for (const pixelstates::StateCase& c : pixelstates::stateCases()) {
        SCOPED_TRACE(c.name);
        OpenX11Editor e;
        ASSERT_NE(e.editor, 0u);
        for (const pixelstates::Setting& setting : c.settings) {
            if (setting.kind == pixelstates::Setting::Kind::parameter) {
                e.fx.set(setting.index, setting.value);
            } else if (setting.kind == pixelstates::Setting::Kind::listening) {
                e.fx.dispatch(vst2::effVendorSpecific, vendorcall::listen, static_cast<std::intptr_t>(setting.value));
            } else {
                Hooks::get().setValue(e.fx.effect, setting.index, setting.value);
            }
        }
        e.firstFrame();
        const x11test::Picture p = e.picture();
        p.save("state-" + std::to_string(number++));
        for (const pixelstates::Probe& probe : c.probes) {
            const pixelstates::Rgb got = p.rgbAt(probe.x, probe.y);
            EXPECT_LE(distance(got, probe.want), probe.tolerance)
                << "at (" << probe.x << ", " << probe.y << "): got " << got.r << "," << got.g << ","
                << got.b << " want " << probe.want.r << "," << probe.want.g << "," << probe.want.b;
        }
    }
}

TEST(X11Pixels, NoLineRunsThroughALabelOnTheScreen) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    int number = 0;
    for (const pixelstates::LabelCase& c : pixelstates::labelCases()) {
        SCOPED_TRACE(c.name);
        OpenX11Editor e;
        ASSERT_NE(e.editor, 0u);
        for (int i = 0; i < 240; ++i) {   // no particles, so the lines and labels can be read
            const pixelstates::PlacedParticle& p = pixelstates::noParticle;
            Hooks::get().setParticle(e.fx.effect, i, p.x, p.y, p.size, p.brightness, p.followsOutput);
        }
        for (const pixelstates::Setting& setting : c.settings) {
            if (setting.kind == pixelstates::Setting::Kind::parameter) {
                e.fx.set(setting.index, setting.value);
            } else {
                Hooks::get().setValue(e.fx.effect, setting.index, setting.value);
            }
        }
        e.firstFrame();
        const x11test::Picture p = e.picture();
        p.save("field-labels-" + std::to_string(number++));
        pixelstates::expectNoLineThroughLabels(p, c);
    }
}

TEST(X11Pixels, TextIsPaintedWhereItBelongs) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u);
    e.firstFrame();
    const x11test::Picture p = e.picture();
    for (const pixelstates::TextPlace& t : pixelstates::textPlaces()) {
        SCOPED_TRACE(t.what);
        EXPECT_GE(pixelstates::textPixels(p, t.area), 12);
    }
    EXPECT_LE(pixelstates::textPixels(p, pixelstates::plainPanel), 0);
}

// FEEDBACK on Linux: the report and the screenshot of the last frame in the profile's
// feedback folder (the dialogue, the clipboard and the relay are the Windows build's).
TEST(X11Input, FeedbackWritesTheReportAndTheScreenshot) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    OpenX11Editor e;
    ASSERT_NE(e.editor, 0u);
    e.settle();
    play(e, {Step::click, 856, 25});
    const std::filesystem::path folder = profile.root / "VeloraAudio" / "Feedback";
    int reports = 0, screenshots = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        reports += entry.path().extension() == ".json" ? 1 : 0;
        screenshots +=
            entry.path().extension() == ".bmp" && entry.file_size() > 1080u * 680u * 3u ? 1 : 0;
    }
    EXPECT_EQ(reports, 1) << folder;
    EXPECT_EQ(screenshots, 1) << "the whole frame, 24 bits a pixel";
    EXPECT_EQ(x11test::popupWindows(e.host).size(), 0u) << "nothing asks the user anything";
}

int mapState(Display* display, Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    return a.map_state;
}

// The hide dot hides the host's window when it is little more than the editor; in a host that
// docks the editor in a large window, only what holds the editor.
TEST(X11Input, HideHidesASnugFrameOrOnlyTheDockedParent) {
    NEED_DISPLAY();
    testhost::ProfileFolder profile;
    {
        OpenX11Editor e;
        ASSERT_NE(e.editor, 0u);
        e.settle();
        play(e, {Step::click, 1056, 25});
        XSync(e.host.display, False);
        EXPECT_EQ(mapState(e.host.display, e.host.window), IsUnmapped)
            << "the snug frame is hidden";
    }
    {
        testhost::Effect fx(Hooks::get().entry);
        x11test::HostWindow frame(1600, 1000);
        const Window dock =
            XCreateSimpleWindow(frame.display, frame.window, 0, 0, 1200, 800, 0, 0, 0);
        XMapWindow(frame.display, dock);
        XSync(frame.display, False);
        ASSERT_EQ(fx.dispatch(vst2::effEditOpen, 0, reinterpret_cast<std::intptr_t>(frame.display),
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(dock))),
                  1);
        fx.dispatch(vst2::effEditIdle);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        ASSERT_NE(XQueryTree(frame.display, dock, &root, &parent, &children, &count), 0);
        ASSERT_EQ(count, 1u);
        const Window editor = children[0];
        XFree(children);
        for (int i = 0; i < 10; ++i) {
            fx.dispatch(vst2::effEditIdle);
        }
        x11test::click(frame, editor, 1056, 25);
        fx.dispatch(vst2::effEditIdle);
        XSync(frame.display, False);
        EXPECT_EQ(mapState(frame.display, dock), IsUnmapped) << "the editor's parent is hidden";
        EXPECT_EQ(mapState(frame.display, frame.window), IsViewable)
            << "the host's large window stays";
        fx.dispatch(vst2::effEditClose);
    }
}

}   // namespace
