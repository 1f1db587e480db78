// The console's gestures through real window messages, under Wine with a real display: the
// editor opened through the test module's entry point in a frame of the test's own, the
// host callback recording every audioMasterAutomate and audioMasterSizeWindow, and the
// session file in a fresh profile folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor_fixture.h"
#include "profile_folder.h"
#include "test_signal.h"

namespace {

using editortest::Hooks;
using editortest::OpenEditor;

using AdvanceClock = void (*)(unsigned);

AdvanceClock advanceClock() {
    static const AdvanceClock f =
        reinterpret_cast<AdvanceClock>(testhost::faultInjectionModule().symbol("vzFaultInjectionAdvanceClock"));
    return f;
}

// Shift as GetKeyState sees it on this thread, held for the life of the object.
struct ShiftHeld {
    ShiftHeld() { press(0x80); }
    ~ShiftHeld() { press(0); }
    static void press(BYTE state) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = state;
        keys[VK_LSHIFT] = state;
        SetKeyboardState(keys);
    }
};

// One input event of a gesture, in design units (the editor is at scale 1).
struct Step {
    enum Kind { down, move, up, doubleClick, wheel, key, hostKey, shiftDown, shiftUp, later, mark } kind;
    int a = 0;
    int b = 0;
    int c = 0;
};
Step down(int x, int y) { return {Step::down, x, y}; }
Step move(int x, int y) { return {Step::move, x, y}; }
Step up() { return {Step::up}; }
Step wheel(int x, int y, int delta) { return {Step::wheel, x, y, delta}; }
Step key(int virtualKey) { return {Step::key, virtualKey}; }
Step hostKey(int character, int vstKey) { return {Step::hostKey, character, vstKey}; }
// A click on a control and its release (which ends the drag it starts).
std::vector<Step> click(int x, int y) { return {down(x, y), up()}; }
// What Windows sends for a double-click.
std::vector<Step> doubleClick(int x, int y) { return {down(x, y), up(), {Step::doubleClick, x, y}, up()}; }
std::vector<Step> typed(const char* keys) {
    std::vector<Step> steps;
    for (const char* k = keys; *k != '\0'; ++k) {
        switch (*k) {
            case '.': steps.push_back(key(VK_OEM_PERIOD)); break;
            case '-': steps.push_back(key(VK_OEM_MINUS)); break;
            case '+': steps.push_back(key(VK_OEM_PLUS)); break;
            case '\r': steps.push_back(key(VK_RETURN)); break;
            default: steps.push_back(key(*k)); break;
        }
    }
    return steps;
}
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const std::vector<Step> mark{{Step::mark}};   // what the host and the vault saw so far is forgotten
std::vector<Step> later(int ms) { return {{Step::later, ms}}; }

LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

struct Played {
    std::map<int, float> lastNotice;   // the last value the host heard for each index
    int keysTaken = 0;
    int keysRefused = 0;
};

class Gestures {
public:
    testhost::ProfileFolder profile;
    OpenEditor e;

    void forget() {
        testhost::automateCalls().clear();
        std::filesystem::remove(profile.vaultFile());
    }
    bool vaultWritten() const { return std::filesystem::exists(profile.vaultFile()); }

    Played play(const std::vector<Step>& steps) {
        Played run;
        forget();
        for (const Step& s : steps) {
            switch (s.kind) {
                case Step::down: SendMessageW(e.editor, WM_LBUTTONDOWN, MK_LBUTTON, at(s.a, s.b)); break;
                case Step::move: SendMessageW(e.editor, WM_MOUSEMOVE, MK_LBUTTON, at(s.a, s.b)); break;
                case Step::up: SendMessageW(e.editor, WM_LBUTTONUP, 0, at(0, 0)); break;
                case Step::doubleClick: SendMessageW(e.editor, WM_LBUTTONDBLCLK, MK_LBUTTON, at(s.a, s.b)); break;
                case Step::wheel: {
                    POINT p{s.a, s.b};
                    ClientToScreen(e.editor, &p);
                    SendMessageW(e.editor, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(s.c)), at(p.x, p.y));
                    break;
                }
                case Step::key: SendMessageW(e.editor, WM_KEYDOWN, static_cast<WPARAM>(s.a), 1); break;
                case Step::hostKey:
                    (e.fx.dispatch(vst2::effEditKeyDown, s.a, s.b) == 1 ? run.keysTaken : run.keysRefused)++;
                    break;
                case Step::shiftDown: ShiftHeld::press(0x80); break;
                case Step::shiftUp: ShiftHeld::press(0); break;
                case Step::later: advanceClock()(static_cast<unsigned>(s.a)); break;
                case Step::mark: forget(); break;
            }
        }
        ShiftHeld::press(0);
        for (const testhost::AutomateCall& c : testhost::automateCalls()) {
            if (c.effect == e.fx.effect) {
                run.lastNotice[c.index] = c.value;
            }
        }
        return run;
    }
};

constexpr float lowHz260 = (260.0f - 40.0f) / 3960.0f;
constexpr float high4000 = (4000.0f - 500.0f) / 17500.0f;
// The crossover lines' heights at 260 Hz and 4 kHz (frequency axis of the spatial field).
constexpr int lowLineY = 378;
constexpr int highLineY = 212;

struct GestureCase {
    const char* name;
    std::vector<std::pair<int, float>> setup;   // host values set before, through setParameter
    bool link;
    std::vector<Step> steps;
    std::vector<std::pair<int, float>> expected;   // every index the host hears about, with the last value
    bool vault;                                    // the session file written after the last mark
};

// The Part's cases, each through real messages. Every index that moves is one the host hears
// about (with exactly that value), and nothing else is automated.
TEST(EditorGestures, TableOfGestures) {
    Gestures g;
    ASSERT_NE(g.e.editor, nullptr);
    const std::vector<GestureCase> cases = {
        // Vertical drags: 160 units cover the range, 500 with Shift; up increases; clamped.
        {"depth up 80", {{12, 0.0f}}, false, {down(225, 315), move(225, 235), up()}, {{12, 0.5f}}, true},
        {"depth up 80 with Shift", {{12, 0.0f}}, false,
         {{Step::shiftDown}, down(225, 315), move(225, 235), up(), {Step::shiftUp}}, {{12, 0.16f}}, true},
        {"depth down below 0", {{12, 0.1f}}, false, {down(225, 315), move(225, 400), up()}, {{12, 0.0f}}, true},
        {"spread up past 1", {{20, 0.9f}}, false, {down(765, 190), move(765, 100), up()}, {{20, 1.0f}}, true},
        {"MONO FREQ knob", {{2, 0.2f}}, false, {down(228, 626), move(228, 610), up()}, {{2, 0.3f}}, true},
        {"a press alone changes nothing but saves", {{12, 0.3f}}, false, {down(225, 315), up()}, {}, true},
        // LINK: the other widths follow a quarter of the change from where the drag began,
        // whether the pointer gets there in one move or in many.
        {"LINK, one move", {{18, 0.3f}, {11, 0.5f}, {4, 0.9f}}, true, {down(120, 300), move(120, 268), up()},
         {{18, 0.35f}, {11, 0.7f}, {4, 0.95f}}, true},
        {"LINK, many moves", {{18, 0.3f}, {11, 0.5f}, {4, 0.9f}}, true,
         {down(120, 300), move(120, 290), move(120, 250), move(120, 280), move(120, 260), move(120, 268), up()},
         {{18, 0.35f}, {11, 0.7f}, {4, 0.95f}}, true},
        {"LINK clamps the followers", {{18, 0.98f}, {11, 0.5f}, {4, 0.1f}}, true,
         {down(120, 300), move(120, 236), up()}, {{18, 1.0f}, {11, 0.9f}, {4, 0.2f}}, true},
        {"LINK off moves one width", {{18, 0.3f}, {11, 0.5f}, {4, 0.9f}}, false, {down(120, 300), move(120, 268), up()},
         {{11, 0.7f}}, true},
        // Crossover lines.
        {"high line to the top", {{0, lowHz260}, {1, high4000}}, false, {down(540, highLineY), move(540, 100), up()},
         {{1, 1.0f}}, true},
        {"high line below the low one stops at 500 Hz", {{0, lowHz260}, {1, high4000}}, false,
         {down(540, highLineY), move(540, 534), up()}, {{1, 0.0f}}, true},
        {"high line stops 150 Hz above a low line at 1 kHz", {{0, 960.0f / 3960.0f}, {1, high4000}}, false,
         {down(540, highLineY), move(540, 600), up()}, {{1, 650.0f / 17500.0f}}, true},
        {"low line above the high one stops 150 Hz below it", {{0, lowHz260}, {1, 1500.0f / 17500.0f}}, false,
         {down(540, lowLineY), move(540, 114), up()}, {{0, 1810.0f / 3960.0f}}, true},
        {"low line stops at 4 kHz under a high line at 8 kHz", {{0, lowHz260}, {1, 7500.0f / 17500.0f}}, false,
         {down(540, lowLineY), move(540, 200), up()}, {{0, 1.0f}}, true},
        {"low line to the bottom", {{0, lowHz260}, {1, high4000}}, false, {down(540, lowLineY), move(540, 560), up()},
         {{0, 0.0f}}, true},
        // Output fader and readout.
        {"fader press alone", {{26, 0.3f}}, false, {down(983, 300), up()}, {}, true},
        {"fader to y 124", {{26, 0.3f}}, false, {down(983, 300), move(983, 124), up()}, {{26, 1.0f}}, true},
        {"fader above the track", {{26, 0.3f}}, false, {down(983, 300), move(983, 60), up()}, {{26, 1.0f}}, true},
        {"fader to y 466", {{26, 0.3f}}, false, {down(983, 300), move(983, 466), up()}, {{26, 0.0f}}, true},
        {"fader to the middle", {{26, 0.3f}}, false, {down(983, 300), move(983, 295), up()}, {{26, 0.5f}}, true},
        {"readout drag sets -12 dB at once", {{26, 0.5f}}, false, {down(990, 500), move(990, 499), up()}, {{26, 0.0f}},
         true},
        // Double-click defaults.
        {"double-click MONO FREQ", {{2, 0.9f}}, false, doubleClick(228, 626), {{2, 0.35714287f}}, true},
        {"double-click DRY / WET", {{25, 0.3f}}, false, doubleClick(322, 626), {{25, 1.0f}}, true},
        {"double-click GRAVITY", {{22, 0.9f}}, false, doubleClick(865, 190), {{22, 0.5f}}, true},
        {"double-click WIDTH", {{4, 0.1f}}, false, doubleClick(120, 440), {{4, 0.5f}}, true},
        {"double-click DEPTH", {{19, 0.6f}}, false, doubleClick(225, 190), {{19, 0.0f}}, true},
        {"double-click readout", {{26, 0.2f}}, false, doubleClick(990, 500), {{26, 0.5f}}, true},
        {"double-click empty space", {{26, 0.2f}}, false, mark + std::vector<Step>{{Step::doubleClick, 700, 600}}, {},
         false},
        // The wheel: 2 % a notch whatever the delta, 0.2 % with Shift, clamped.
        {"wheel up", {{12, 0.5f}}, false, {wheel(225, 315, 120)}, {{12, 0.52f}}, true},
        {"wheel down a big delta", {{12, 0.5f}}, false, {wheel(225, 315, -480)}, {{12, 0.48f}}, true},
        {"wheel with Shift", {{12, 0.5f}}, false, {{Step::shiftDown}, wheel(225, 315, 120)}, {{12, 0.502f}}, true},
        {"wheel DRY / WET at 1", {{25, 1.0f}}, false, {wheel(322, 626, 120)}, {{25, 1.0f}}, true},
        {"wheel below 0", {{5, 0.01f}}, false, {wheel(225, 440, -120)}, {{5, 0.0f}}, true},
        {"wheel on the readout", {{26, 0.5f}}, false, {wheel(1000, 500, 120)}, {{26, 0.52f}}, true},
        // Typed entry (after a click on the control; what the click did is forgotten).
        {"typing 1 2 . Enter into a WIDTH", {{4, 0.5f}}, false, click(120, 440) + mark + typed("12.\r"), {{4, 0.06f}},
         true},
        {"typing -5 into a GRAVITY", {{22, 0.5f}}, false, click(865, 190) + mark + typed("-5\r"), {{22, 0.475f}}, true},
        {"typing 5 - + into a GRAVITY", {{22, 0.5f}}, false, click(865, 190) + mark + typed("5-+\r"), {{22, 0.525f}},
         true},
        {"typing . 5 into DRY / WET", {{25, 1.0f}}, false, click(322, 626) + mark + typed(".5\r"), {{25, 0.005f}}, true},
        {"Enter on a lone sign", {{22, 0.5f}}, false, click(865, 190) + mark + typed("-\r"), {}, false},
        {"eleven digits keep ten", {{25, 1.0f}}, false, click(322, 626) + mark + typed("00000000057\r"), {{25, 0.05f}},
         true},
        {"the readout in dB", {{26, 0.5f}}, false, click(990, 500) + mark + typed("-6\r"), {{26, 0.25f}}, true},
        {"MONO FREQ in Hz, numeric keypad", {{2, 0.5f}}, false,
         click(228, 626) + mark + std::vector<Step>{key(VK_NUMPAD1), key(VK_NUMPAD6), key(VK_NUMPAD0), key(VK_RETURN)},
         {{2, 0.5f}}, true},
        {"escape throws the text away", {{4, 0.5f}}, false, click(120, 440) + mark + typed("7") + std::vector<Step>{key(VK_ESCAPE), key(VK_RETURN)}, {}, false},
        {"typing expires after 8 s", {{4, 0.5f}}, false, click(120, 440) + mark + typed("3") + later(9000) + typed("\r"),
         {}, false},
        {"typing within 8 s", {{4, 0.5f}}, false, click(120, 440) + mark + typed("3") + later(7000) + typed("0\r"),
         {{4, 0.15f}}, true},
        {"committing keeps the target", {{4, 0.5f}}, false, click(120, 440) + mark + typed("20\r40\r"), {{4, 0.2f}}, true},
        {"a press elsewhere ends typing", {{4, 0.5f}}, false, click(120, 440) + click(700, 600) + mark + typed("5\r"), {},
         false},
        // Keys the host forwards: keypad keys, characters, Enter.
        {"host keypad 5 0 and Enter", {{4, 0.5f}}, false,
         click(120, 440) + mark + std::vector<Step>{hostKey(0, 29), hostKey(0, 24), hostKey(0, 19)}, {{4, 0.25f}}, true},
        {"host characters", {{4, 0.5f}}, false,
         click(120, 440) + mark + std::vector<Step>{hostKey('8', 0), hostKey('.', 0), hostKey('5', 0), hostKey(0, 4)},
         {{4, 0.0425f}}, true},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Hooks::get().setValue(g.e.fx.effect, static_cast<int>(EditorValue::linkWidths), c.link ? 1.0f : 0.0f);
        for (const auto& [index, value] : c.setup) {
            g.e.fx.set(index, value);
        }
        const Played run = g.play(c.steps);
        std::set<int> heard;
        for (const auto& [index, value] : run.lastNotice) {
            heard.insert(index);
        }
        std::set<int> wanted;
        for (const auto& [index, value] : c.expected) {
            wanted.insert(index);
            EXPECT_NEAR(g.e.fx.get(index), value, 2e-6f) << "parameter " << index;
            if (run.lastNotice.count(index) != 0) {
                EXPECT_NEAR(run.lastNotice.at(index), value, 2e-6f) << "host notice for " << index;
            }
        }
        EXPECT_EQ(heard, wanted) << "the indexes the host heard about";
        EXPECT_EQ(g.vaultWritten(), c.vault);
        EXPECT_EQ(g.e.probe().dragTarget, -1);
        // Leave no typing behind for the next case.
        SendMessageW(g.e.editor, WM_LBUTTONDOWN, MK_LBUTTON, at(700, 600));
    }
}

// Host keys answer 1 only when the value entry takes them; with no control clicked they go
// back to the host.
TEST(EditorGestures, HostKeysAreTakenOnlyByTheEntry) {
    Gestures g;
    Played run = g.play({hostKey('5', 0), hostKey(0, 29)});
    EXPECT_EQ(run.keysTaken, 0);
    EXPECT_EQ(run.keysRefused, 2);
    run = g.play(click(120, 440) + std::vector<Step>{hostKey('5', 0), hostKey(0, 29), hostKey('q', 0), hostKey(0, 40)});
    EXPECT_EQ(run.keysTaken, 2);
    EXPECT_EQ(run.keysRefused, 2);
    EXPECT_STREQ(g.e.probe().entryText, "55");
    EXPECT_EQ(g.e.probe().entryTarget, 4);
    // The timer expires the text as well, and the target stays.
    advanceClock()(9000);
    g.e.tick();
    EXPECT_STREQ(g.e.probe().entryText, "");
    EXPECT_EQ(g.e.probe().entryTarget, 4);
    // With the editor closed the keys stay the host's; the target waits for the next open.
    g.e.fx.dispatch(vst2::effEditClose);
    run = g.play({hostKey('5', 0), hostKey(0, 19)});
    EXPECT_EQ(run.keysTaken, 0);
    EXPECT_EQ(run.keysRefused, 2);
    EXPECT_TRUE(run.lastNotice.empty());
    EXPECT_EQ(g.e.probe().entryTarget, 4);
}

// A host that sets a locale with a decimal comma: the typed point still reads as a point.
TEST(EditorGestures, TypedTextIgnoresTheHostsLocale) {
    Gestures g;
    const char* before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    const bool comma = std::setlocale(LC_ALL, "German_Germany.1252") != nullptr || std::setlocale(LC_ALL, "de-DE") != nullptr;
    g.e.fx.set(4, 0.5f);
    g.play(click(120, 440) + typed("12.5\r"));
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_NEAR(g.e.fx.get(4), 0.0625f, 1e-6f) << (comma ? "under a comma locale" : "no comma locale here");
}


bool repaintPending(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != 0; }

std::set<int> heardIndexes(const Played& run) {
    std::set<int> heard;
    for (const auto& [index, value] : run.lastNotice) {
        heard.insert(index);
    }
    return heard;
}

std::set<int> allParameters() {
    std::set<int> all;
    for (int i = 0; i < 29; ++i) {
        all.insert(i);
    }
    return all;
}

// The top bar's buttons and the header's power dot: what each changes, what the host hears
// and whether the session file is written.
TEST(EditorTopBar, BypassSlotsCopyLinkAndProgramArrows) {
    Gestures g;
    OpenEditor& e = g.e;
    Played run = g.play(click(289, 25));   // BYP / ACTIVE
    EXPECT_EQ(e.fx.get(27), 1.0f);
    EXPECT_EQ(heardIndexes(run), std::set<int>{27});
    EXPECT_FALSE(g.vaultWritten()) << "bypass does not save";
    run = g.play(click(1016, 25));   // the power dot
    EXPECT_EQ(e.fx.get(27), 0.0f);
    EXPECT_EQ(heardIndexes(run), std::set<int>{27});

    // COPY makes B what A is; each slot then keeps its own settings.
    e.fx.set(4, 0.2f);
    run = g.play(click(396, 25));
    EXPECT_TRUE(run.lastNotice.empty());
    EXPECT_FALSE(g.vaultWritten()) << "COPY does not save";
    run = g.play(click(357, 25));   // B
    EXPECT_EQ(e.fx.get(28), 1.0f);
    EXPECT_NEAR(e.fx.get(4), 0.2f, 1e-6f) << "B holds the copy of A";
    EXPECT_EQ(run.lastNotice.count(28), 1u);
    EXPECT_FALSE(g.vaultWritten()) << "A/B does not save";
    e.fx.set(4, 0.8f);
    g.play(click(333, 25));   // A
    EXPECT_EQ(e.fx.get(28), 0.0f);
    EXPECT_NEAR(e.fx.get(4), 0.2f, 1e-6f);
    g.play(click(357, 25));
    EXPECT_NEAR(e.fx.get(4), 0.8f, 1e-6f) << "B kept its own change";

    g.play(click(705, 25));
    EXPECT_EQ(e.probe().linkWidths, 1);
    g.play(click(705, 25));
    EXPECT_EQ(e.probe().linkWidths, 0);

    // The program arrows wrap round the 32 programs and tell the host every value.
    ASSERT_EQ(e.fx.dispatch(vst2::effGetProgram), 0);
    run = g.play(click(437, 25));
    EXPECT_EQ(e.fx.dispatch(vst2::effGetProgram), 31);
    EXPECT_EQ(heardIndexes(run), allParameters());
    for (const auto& [index, value] : run.lastNotice) {
        EXPECT_EQ(value, e.fx.get(index)) << index;
    }
    EXPECT_NEAR(e.fx.get(2), (295.0f - 20.0f) / 280.0f, 1e-6f) << "program 31's sub frequency";
    EXPECT_TRUE(g.vaultWritten());
    run = g.play(click(653, 25));
    EXPECT_EQ(e.fx.dispatch(vst2::effGetProgram), 0);
    EXPECT_EQ(heardIndexes(run), allParameters());
    EXPECT_TRUE(g.vaultWritten());
}

// Control (and Shift when asked) as GetKeyState sees it on this thread.
void holdControl(bool control, bool shift) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = control ? 0x80 : 0;
    keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
}

// Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo through the window's key messages, as do the
// header's arrows; each tells the host and saves the session file. Z alone is not an undo.
TEST(EditorUndo, ControlKeysAndTheArrowsMoveTheHistory) {
    Gestures g;
    OpenEditor& e = g.e;
    e.fx.set(23, 0.0f);
    g.play(click(36, 200));   // HIGH solo on
    ASSERT_EQ(e.fx.get(23), 1.0f);
    struct Move {
        std::vector<Step> steps;
        bool control, shift;
        float solo;
    };
    const Move moves[] = {
        {{key('Z')}, true, false, 0.0f},   {{key('Y')}, true, false, 1.0f},
        {{key('Z')}, true, false, 0.0f},   {{key('Z')}, true, true, 1.0f},
        {click(219, 25), false, false, 0.0f}, {click(245, 25), false, false, 1.0f},
        {{key('Z')}, false, false, 1.0f},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(&m - moves);
        holdControl(m.control, m.shift);
        const Played run = g.play(m.steps);
        holdControl(false, false);
        EXPECT_EQ(e.fx.get(23), m.solo);
        if (&m != &moves[6]) {
            ASSERT_EQ(run.lastNotice.count(23), 1u) << "the host hears the move";
            EXPECT_EQ(run.lastNotice.at(23), m.solo);
            EXPECT_TRUE(g.vaultWritten());
        } else {
            EXPECT_TRUE(run.lastNotice.empty());
        }
    }
}

// RECOVER puts back what the session file holds without telling the host; with no file it
// changes nothing and does not repaint.
TEST(EditorTopBar, Recover) {
    Gestures g;
    OpenEditor& e = g.e;
    std::filesystem::remove(g.profile.vaultFile());
    UpdateWindow(e.editor);
    Played run = g.play(click(779, 25));
    EXPECT_TRUE(run.lastNotice.empty());
    EXPECT_FALSE(repaintPending(e.editor)) << "a RECOVER without a session file";

    e.fx.set(12, 0.4f);
    g.play(doubleClick(1000, 500));   // saves the session with M_Depth 0.4 and Master 0.5
    ASSERT_TRUE(g.vaultWritten());
    e.fx.set(12, 0.9f);
    e.fx.set(26, 0.1f);
    UpdateWindow(e.editor);
    testhost::automateCalls().clear();
    SendMessageW(e.editor, WM_LBUTTONDOWN, MK_LBUTTON, at(779, 25));
    EXPECT_NEAR(e.fx.get(12), 0.4f, 1e-6f);
    EXPECT_NEAR(e.fx.get(26), 0.5f, 1e-6f);
    EXPECT_TRUE(testhost::automateCalls().empty()) << "the restore does not tell the host";
    EXPECT_TRUE(repaintPending(e.editor));

}

// Band and sub-bass switches toggle, tell the host and save; a second click turns them back.
TEST(EditorTopBar, SwitchesToggleAndSave) {
    Gestures g;
    struct Case {
        int x, y, index;
    };
    const Case cases[] = {{100, 620, 3},  {320, 190, 21}, {320, 316, 14}, {320, 442, 7},
                          {36, 200, 23},  {62, 200, 24},  {36, 326, 16},  {62, 452, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const float before = g.e.fx.get(c.index);
        Played run = g.play(click(c.x, c.y));
        EXPECT_EQ(g.e.fx.get(c.index), before >= 0.5f ? 0.0f : 1.0f);
        EXPECT_EQ(heardIndexes(run), std::set<int>{c.index});
        EXPECT_TRUE(g.vaultWritten());
        g.play(click(c.x, c.y));
        EXPECT_EQ(g.e.fx.get(c.index), before >= 0.5f ? 1.0f : 0.0f);
    }
}

// Drives the popup menu the way a user does with the keyboard, from a watcher thread that
// waits for the menu window to show: Down `downs` times then Enter, or Escape.
class MenuDriver {
public:
    MenuDriver(int downs, bool cancel) : worker_([=, this] { drive(downs, cancel); }) {}
    ~MenuDriver() { finish(); }
    void finish() {
        if (worker_.joinable()) {
            worker_.join();
        }
    }
    bool sawMenu() const { return sawMenu_; }

private:
    void drive(int downs, bool cancel) {
        for (int wait = 0; wait < 500; ++wait) {
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu != nullptr && IsWindowVisible(menu)) {
                sawMenu_ = true;
                if (cancel) {
                    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
                } else {
                    for (int i = 0; i < downs; ++i) {
                        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
                    }
                    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
                }
                return;
            }
            Sleep(10);
        }
    }
    bool sawMenu_ = false;
    std::thread worker_;
};

int menuProgramAfter(Gestures& g, int downs, bool cancel, Played& run) {
    MenuDriver driver(downs, cancel);
    run = g.play(click(545, 25));   // returns when the menu closes
    driver.finish();
    EXPECT_TRUE(driver.sawMenu());
    return static_cast<int>(g.e.fx.dispatch(vst2::effGetProgram));
}

TEST(EditorPresetMenu, ChoosingAProgramAndCancelling) {
    Gestures g;
    Played run;
    const int chosen = menuProgramAfter(g, 3, false, run);
    EXPECT_EQ(chosen, 2) << "the first Down selects the first row, two more the third";
    EXPECT_EQ(heardIndexes(run), allParameters()) << "the host hears every new value";
    EXPECT_TRUE(g.vaultWritten());

    // The menu's own loop runs the editor's 20 ms timer, which repaints while the audio is
    // awake; with it asleep and the last frame painted, any repaint pending after the menu
    // is one the cancelled choice asked for.
    g.e.silence();
    g.e.tick();
    g.e.tick();
    const int again = menuProgramAfter(g, 0, true, run);
    EXPECT_EQ(again, chosen) << "a cancelled menu changes nothing";
    EXPECT_TRUE(run.lastNotice.empty());
    EXPECT_FALSE(g.vaultWritten());
    EXPECT_FALSE(repaintPending(g.e.editor));
}

// The hide dot hides the plug-in's own frame when the frame is little more than the editor;
// in a host that docks the editor in a large window it hides only what holds the editor.
TEST(EditorHide, HidesASnugFrameOrOnlyTheDockedParent) {
    testhost::ProfileFolder profile;
    {
        testhost::Effect fx(Hooks::get().entry);
        HWND frame = editortest::makeFrameWindow(nullptr, 1080 + 16, 680 + 39);
        ASSERT_EQ(fx.dispatch(vst2::effEditOpen, 0, 0, frame), 1);
        HWND editor = FindWindowExW(frame, nullptr, L"VevovuZezarodUI", nullptr);
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(1056, 25));
        EXPECT_FALSE(IsWindowVisible(frame)) << "the snug frame is hidden";
        fx.dispatch(vst2::effEditClose);
        DestroyWindow(frame);
    }
    {
        testhost::Effect fx(Hooks::get().entry);
        HWND frame = editortest::makeFrameWindow(nullptr, 1600, 1000);
        HWND dock = editortest::makeFrameWindow(frame, 1200, 800);
        ASSERT_EQ(fx.dispatch(vst2::effEditOpen, 0, 0, dock), 1);
        HWND editor = FindWindowExW(dock, nullptr, L"VevovuZezarodUI", nullptr);
        testhost::automateCalls().clear();
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(1056, 25));
        EXPECT_FALSE(IsWindowVisible(dock)) << "the editor's parent is hidden";
        EXPECT_TRUE(IsWindowVisible(frame)) << "the host's large window stays";
        EXPECT_TRUE(testhost::automateCalls().empty());
        fx.dispatch(vst2::effEditClose);
        DestroyWindow(frame);
    }
}

// With the shield tripped by a real fault in the audio block: the controls around the
// banner still work, a click on the banner beside its button does nothing, and RESET
// ENGINE makes the engine process audio again.
TEST(EditorShieldBanner, ResetEngineRestoresProcessingAndTheControlsStillWork) {
    Gestures g;
    OpenEditor& e = g.e;
    const int frames = 256;
    std::vector<float> inL = testhost::sine(440.0, 48000.0, frames), inR = testhost::sine(660.0, 48000.0, frames, 0.3);
    std::vector<float> outL(frames), outR(frames);
    auto passedThrough = [&] {
        std::fill(outL.begin(), outL.end(), 7.0f);
        std::fill(outR.begin(), outR.end(), 7.0f);
        e.fx.processStereo(inL, inR, outL, outR);
        return outL == inL && outR == inR;
    };
    e.fx.set(12, 0.0f);
    ASSERT_FALSE(passedThrough()) << "the engine changes the signal";
    Hooks::get().arm(static_cast<int>(FaultSite::processBlock), static_cast<int>(FaultKind::cppException));
    passedThrough();
    ASSERT_EQ(Hooks::get().tripped(e.fx.effect), 1);
    EXPECT_TRUE(passedThrough());

    Played run = g.play({down(225, 315), move(225, 235), up()});   // MID depth, beside the banner
    EXPECT_NEAR(e.fx.get(12), 0.5f, 1e-6f);
    EXPECT_TRUE(g.vaultWritten());
    run = g.play({wheel(865, 316, 120)});   // MID gravity, right of the banner
    EXPECT_EQ(heardIndexes(run), std::set<int>{15});
    run = g.play(click(600, 300));   // on the banner, off its button
    EXPECT_EQ(Hooks::get().tripped(e.fx.effect), 1);
    EXPECT_TRUE(passedThrough());

    run = g.play(click(540, 350));   // RESET ENGINE
    EXPECT_EQ(Hooks::get().tripped(e.fx.effect), 0);
    EXPECT_TRUE(run.lastNotice.empty());
    EXPECT_FALSE(passedThrough()) << "processing again";
    run = g.play(click(540, 350));   // no banner now: the spatial display, far from both lines
    EXPECT_TRUE(run.lastNotice.empty());
    EXPECT_EQ(e.probe().dragTarget, -1);
}

// A wheel turn away from every control reaches the host's window; over a control it does not.
LRESULT CALLBACK countingFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int wheelsAtHost = 0;
LRESULT CALLBACK countingFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEWHEEL) {
        ++wheelsAtHost;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(EditorWheel, AwayFromTheControlsTheHostGetsTheWheel) {
    Gestures g;
    SetWindowLongPtrW(g.e.host.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingFrameProc));
    wheelsAtHost = 0;
    Played run = g.play({wheel(700, 600, 120)});
    EXPECT_EQ(wheelsAtHost, 1);
    EXPECT_TRUE(run.lastNotice.empty());
    EXPECT_FALSE(g.vaultWritten());
    run = g.play({wheel(322, 626, -120)});
    EXPECT_EQ(wheelsAtHost, 1);
    EXPECT_EQ(heardIndexes(run), std::set<int>{25});
    SetWindowLongPtrW(g.e.host.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
}

// Hover flags follow the pointer and repaint only when one changes; a key the entry does
// not use goes on to the default procedure.
TEST(EditorHover, FlagsChangeOnlyWithoutADragAndRepaintOnlyOnAChange) {
    Gestures g;
    OpenEditor& e = g.e;
    UpdateWindow(e.editor);
    SendMessageW(e.editor, WM_MOUSEMOVE, 0, at(1036, 25));
    EXPECT_EQ(e.probe().headerButtonHover, 1);
    EXPECT_TRUE(repaintPending(e.editor));
    UpdateWindow(e.editor);
    SendMessageW(e.editor, WM_MOUSEMOVE, 0, at(1038, 27));
    EXPECT_FALSE(repaintPending(e.editor)) << "still over the same button";
    SendMessageW(e.editor, WM_MOUSEMOVE, 0, at(322, 626));
    EXPECT_EQ(e.probe().headerButtonHover, -1);
    EXPECT_EQ(e.probe().knobHover, 25);
    SendMessageW(e.editor, WM_LBUTTONDOWN, MK_LBUTTON, at(225, 315));
    SendMessageW(e.editor, WM_MOUSEMOVE, MK_LBUTTON, at(228, 626));
    EXPECT_EQ(e.probe().knobHover, 25) << "no hover while dragging";
    SendMessageW(e.editor, WM_LBUTTONUP, 0, at(228, 626));
    SendMessageW(e.editor, WM_MOUSEMOVE, 0, at(228, 626));
    EXPECT_EQ(e.probe().knobHover, 2);
}

// A drag whose capture another window takes ends there, as a button-up would end it: the
// session is saved and hovering afterwards moves nothing.
TEST(EditorGestures, LosingTheCaptureEndsTheDrag) {
    Gestures g;
    g.e.fx.set(12, 0.0f);
    g.play({down(225, 315), move(225, 235)});
    ASSERT_EQ(g.e.probe().dragTarget, 5);
    ASSERT_EQ(GetCapture(), g.e.editor);
    SetCapture(g.e.host.window);
    EXPECT_EQ(g.e.probe().dragTarget, -1);
    EXPECT_TRUE(g.vaultWritten());
    ReleaseCapture();
    const Played run = g.play({move(225, 200)});
    EXPECT_TRUE(run.lastNotice.empty());
    EXPECT_NEAR(g.e.fx.get(12), 0.5f, 1e-6f);
}

}  // namespace
