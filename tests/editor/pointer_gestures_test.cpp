// The console's gestures on plain data: the typed entry's text rules and the number it
// reads, the hit areas' borders, and drags on an instance that records what it is asked
// (the same gestures run through real window messages in editor_input_test.cpp).
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/hit_test.h"
#include "editor/pointer_gestures.h"
#include "editor/value_entry.h"

namespace {

// Each case types its keys into an entry that targets a width, starting at t = 1000 ms.
TEST(ValueEntry, TextRules) {
    // `last` is the result of the final key alone; the results of the keys before it are not
    // checked.
    struct Case {
        const char* keys;
        const char16_t* text;
        EntryResult last;
    };
    // A key that belongs to a number counts as edited even when the text cannot take it, as the
    // second point of "1.2.3" shows, while a letter is not used. A sign typed late goes to the
    // front and replaces one already there: "5-" gives "-5", then "+" gives "+5". The limit of ten
    // counts characters, not digits, so a point still fits after nine digits but not after ten.
    const Case cases[] = {
        {"12.", u"12.", EntryResult::edited},
        {"-5", u"-5", EntryResult::edited},
        {"5-", u"-5", EntryResult::edited},
        {"5-+", u"+5", EntryResult::edited},
        {".", u"0.", EntryResult::edited},
        {"-.", u"-0.", EntryResult::edited},
        {"1.2.3", u"1.23", EntryResult::edited},
        {"12345678901", u"1234567890", EntryResult::edited},   // eleven digits keep ten
        {"123456789.", u"123456789.", EntryResult::edited},
        {"1234567890.", u"1234567890", EntryResult::edited},
        {"12\b", u"1", EntryResult::edited},
        {"\b", u"", EntryResult::notUsed},
        {"\r", u"", EntryResult::notUsed},
        {"\x1b", u"", EntryResult::notUsed},
        {"12\x1b", u"", EntryResult::cancelled},
        {"4\r", u"4", EntryResult::commit},
        {"4\n", u"4", EntryResult::commit},
        {"4a", u"4", EntryResult::notUsed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ValueEntry entry;
        // Without a target the entry would use no key at all.
        retargetEntry(entry, 4);
        EntryResult last = EntryResult::notUsed;
        for (const char* k = c.keys; *k != '\0'; ++k) {
            // The cast keeps a char above 127 from turning into a huge code where char is signed.
            // All keys share one time, so nothing expires between them.
            last = typeEntryCharacter(entry, static_cast<unsigned char>(*k), 1000);
        }
        EXPECT_EQ(entry.text, std::u16string(c.text));
        EXPECT_EQ(last, c.last);
    }
}

TEST(ValueEntry, SignInFrontOfTenCharactersIsRefusedButReplacingASignIsNot) {
    ValueEntry entry;
    retargetEntry(entry, 4);
    for (const char k : std::string("1234567890")) {
        typeEntryCharacter(entry, static_cast<unsigned char>(k), 1);
    }
    // The sign would be an eleventh character, so the text stays as it was; edited here means that
    // the entry took the key, not that the text changed.
    EXPECT_EQ(typeEntryCharacter(entry, U'-', 1), EntryResult::edited);
    EXPECT_EQ(entry.text, u"1234567890");
}

TEST(ValueEntry, NoTargetUsesNoKeyAndTextExpiresAfterEightSeconds) {
    ValueEntry entry;
    // A new entry has no target, and all three ways in must then leave the key to others.
    EXPECT_EQ(typeEntryCharacter(entry, U'5', 1000), EntryResult::notUsed);
    EXPECT_EQ(onEntryKeyDown(entry, '5', 1000), EntryResult::notUsed);
    EXPECT_EQ(handleHostKey(entry, '5', 0, 1000), EntryResult::notUsed);

    retargetEntry(entry, 25);
    typeEntryCharacter(entry, U'7', 1000);
    EXPECT_EQ(entry.lastKeyMs, 1000u);
    EXPECT_FALSE(expireEntry(entry, 9000));   // exactly 8 s: still there
    EXPECT_EQ(entry.text, u"7");
    // 9001 is 8001 ms after the last key, so the text is cleared before Enter is looked at, and
    // Enter on an empty text is not used instead of committing.
    EXPECT_EQ(typeEntryCharacter(entry, U'\r', 9001), EntryResult::notUsed) << "expired before the key";
    EXPECT_TRUE(entry.text.empty());
    EXPECT_EQ(entry.lastKeyMs, 0u);
    EXPECT_EQ(entry.target, 25) << "the target stays";
}

// The editor's own keys and the host's VST keys reach the same rules.
TEST(ValueEntry, WindowsAndHostKeys) {
    // `host` picks the way in. `character` matters for the host's keys alone; `key` is a VST key
    // code there and a Windows virtual key otherwise.
    struct Key {
        bool host;
        std::int32_t character;
        std::intptr_t key;
    };
    // The keys build on one another: 1, 12, 12., the same again, 12.5, 12.57, -12.57, -12.5, and
    // the last sign replaces its equal.
    const Key keys[] = {
        {false, 0, 0x61},           // VK_NUMPAD1
        {false, 0, '2'},
        {false, 0, 0xBE},           // VK_OEM_PERIOD
        {false, 0, 0x6E},           // VK_DECIMAL: a second point, unchanged
        {true, 0, 29},              // VKEY_NUMPAD5
        {true, '7', 0},             // the character alone
        {true, 0, 37},              // VKEY_SUBTRACT
        {true, 0, 1},               // VKEY_BACK
        {false, 0, 0xBD},           // VK_OEM_MINUS
    };
    ValueEntry entry;
    retargetEntry(entry, 4);
    for (const Key& k : keys) {
        const EntryResult r = k.host ? handleHostKey(entry, k.character, k.key, 5) : onEntryKeyDown(entry, static_cast<std::uint32_t>(k.key), 5);
        EXPECT_EQ(r, EntryResult::edited) << k.key;
    }
    EXPECT_EQ(entry.text, u"-12.5") << "the back key took the 7, the second sign replaced the first";
    // A commit leaves the text in place, which is why three in a row can succeed: Enter on an
    // empty text would give notUsed. The cancel at the end needs that text too.
    EXPECT_EQ(handleHostKey(entry, 0, 19, 5), EntryResult::commit) << "VKEY_ENTER";
    EXPECT_EQ(handleHostKey(entry, 0, 4, 5), EntryResult::commit) << "VKEY_RETURN";
    EXPECT_EQ(onEntryKeyDown(entry, 0x0D, 5), EntryResult::commit) << "VK_RETURN";
    EXPECT_EQ(handleHostKey(entry, 200, 0, 5), EntryResult::notUsed) << "a character beyond ASCII";
    EXPECT_EQ(handleHostKey(entry, 'q', 0, 5), EntryResult::notUsed);
    EXPECT_EQ(onEntryKeyDown(entry, 0x41, 5), EntryResult::notUsed) << "'A'";
    EXPECT_EQ(handleHostKey(entry, 0, 6, 5), EntryResult::cancelled) << "VKEY_ESCAPE";
}

TEST(ValueEntry, NumbersReadWithAFullStop) {
    EXPECT_EQ(entryNumber(u"12."), 12.0f);
    EXPECT_EQ(entryNumber(u"-0.5"), -0.5f);
    EXPECT_EQ(entryNumber(u"+5"), 5.0f);
    EXPECT_EQ(entryNumber(u"0."), 0.0f);
    // A float cannot hold this number exactly, but the literal rounds to the same neighbour,
    // 1234567936, so exact equality holds.
    EXPECT_EQ(entryNumber(u"1234567890"), 1234567890.0f);
    // A text without a digit gives no number at all, which callers can tell apart from the zero
    // that "0." reads as.
    EXPECT_FALSE(entryNumber(u"-"));
    EXPECT_FALSE(entryNumber(u"+"));
    EXPECT_FALSE(entryNumber(u"."));
    EXPECT_FALSE(entryNumber(u""));
}

TEST(HitTest, BordersAreInclusive) {
    struct Case {
        int x, y;
        int parameter, code;
    };
    // The first area covers x 82 to 172 and y 164 to 214: both corners hit, and one pixel beyond
    // any side misses. Parameter 26 has two separate areas with the same drag code, the meters and
    // the readout below them, and 990,480 falls between the two.
    const Case cases[] = {
        {82, 164, 18, 0},    {172, 214, 18, 0},  {180, 290, 12, 5},  {270, 340, 12, 5},  {720, 416, 6, 10},
        {910, 466, 8, 11},   {81, 164, -1, -1},  {173, 164, -1, -1}, {82, 163, -1, -1},  {82, 215, -1, -1},
        {228, 597, 2, 15},   {228, 596, -1, -1}, {322, 655, 25, 16}, {962, 116, 26, 14}, {1004, 474, 26, 14},
        {1005, 300, -1, -1}, {932, 486, 26, 14}, {1046, 512, 26, 14}, {1047, 500, -1, -1}, {990, 480, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const std::optional<ControlHit> hit = hitTestControl(c.x, c.y);
        // -1 stands for no hit, so cases that miss and cases that hit share one table.
        EXPECT_EQ(hit ? hit->parameter : -1, c.parameter);
        EXPECT_EQ(hit ? hit->dragCode : -1, c.code);
    }
    // The dots sit around x 1016, 1036 and 1056 at y 25, and each area reaches 8 pixels sideways
    // and 10 up or down. So 1044,35 is still a corner of the second and 1048,15 of the third,
    // while 1025 is 9 away from the first and y 36 is 11 below the third.
    EXPECT_EQ(hitTestHeaderButton(1016, 25), 0);
    EXPECT_EQ(hitTestHeaderButton(1044, 35), 1);
    EXPECT_EQ(hitTestHeaderButton(1048, 15), 2);
    EXPECT_EQ(hitTestHeaderButton(1056, 36), -1);
    EXPECT_EQ(hitTestHeaderButton(1025, 25), -1);
    EXPECT_EQ(hitTestTopBar(452, 12), TopBarButton::presetMenu);
    EXPECT_EQ(hitTestTopBar(638, 38), TopBarButton::presetMenu);
    EXPECT_EQ(hitTestTopBar(639, 25), TopBarButton::none);
    EXPECT_EQ(hitTestTopBar(452, 39), TopBarButton::none);
}

// An instance of plain values that records what the gestures ask of it.
class RecordingActions final : public ConsoleActions {
public:
    // Indexed by parameter number without a bounds check, so a gesture may ask for 0 to 28 only.
    float values[29] = {};
    // Holds the changes made through setParameterAutomated, in order; values a test writes
    // directly do not appear here.
    std::vector<std::pair<int, float>> automated;
    int saves = 0;
    float lowHz = 260.0f;
    float highHz = 4000.0f;
    bool shift = false;
    ListenSwitches listening;

    float parameter(std::int32_t i) const override { return values[i]; }
    // The value is stored as well as recorded, so a gesture that reads the parameter back sees its
    // own change.
    void setParameterAutomated(std::int32_t i, float v) override {
        values[i] = v;
        automated.emplace_back(i, v);
    }
    bool setParameterFromDisplayValue(std::int32_t, float) override { return true; }
    void saveSessionVault() override { ++saves; }
    bool restoreSessionVault() override { return false; }
    std::int32_t currentProgram() const override { return 0; }
    void changeProgram(std::int32_t) override {}
    void copySlot() override {}
    bool shieldTripped() const override { return false; }
    void resetShield() override {}
    bool updateAvailable() const override { return false; }
    ListenSwitches listenSwitches() const override { return listening; }
    void setListenSwitches(ListenSwitches on) override { listening = on; }
    float lowCrossoverHz() const override { return lowHz; }
    float highCrossoverHz() const override { return highHz; }
    EditPoint editPoint() const override {
        EditPoint point;
        // All 29 values are copied, so EditPoint must have room for at least that many.
        std::copy(std::begin(values), std::end(values), point.values);
        return point;
    }
    // Takes over the whole target point and ignores where the move started; nothing is added to
    // `automated`.
    void moveEdit(const EditPoint&, const EditPoint& to) override {
        std::copy(std::begin(to.values), std::end(to.values), values);
    }
    void setCompact(bool) override {}
    void feedbackClicked() override {}
    void updateBadgeClicked() override {}
    void updateBannerClicked() override {}
    bool shiftHeld() const override { return shift; }
    // Time stands still, so a typed entry cannot expire during a test.
    std::uint64_t nowMs() const override { return 1; }
    void focus() override {}
    void capturePointer() override {}
    void releasePointer() override {}
    void repaint() override {}
    void hideHostFrame() override {}
    std::int32_t choosePreset() override { return -1; }
};

TEST(PointerGestures, LinkedWidthsFollowAQuarterFromWhereTheDragBegan) {
    EditorState editor;
    editor.linkWidths = true;
    RecordingActions a;
    a.values[18] = 0.3f;
    a.values[11] = 0.5f;
    a.values[4] = 0.9f;
    onPointerDown(editor, a, 100, 300);   // MID width
    // From 300 to 268 is 32 units at 1/160 each, which makes 0.2. The dragged width goes from 0.5
    // to 0.7, and the linked ones move by a quarter of that, 0.05: 0.3 to 0.35 and 0.9 to 0.95.
    for (int y = 299; y >= 268; --y) {
        onPointerMove(editor, a, 100, y);   // one unit at a time: 32 units, +0.2
    }
    onPointerUp(editor, a);
    EXPECT_NEAR(a.values[11], 0.7f, 1e-5f);
    EXPECT_NEAR(a.values[18], 0.35f, 1e-5f);
    EXPECT_NEAR(a.values[4], 0.95f, 1e-5f);
    EXPECT_EQ(a.saves, 1) << "the vault is written once, at the end of the drag";
    EXPECT_EQ(editor.dragTarget, -1);
    // The drag is over, but the entry still targets the dragged width, so digits typed next would
    // go to it.
    EXPECT_EQ(editor.valueEntry.target, 11);
}

// The monitoring switches under the gain readout: a click flips one, both ends included, and
// being no parameter nothing goes to the host or the session file.
TEST(PointerGestures, ListenSwitchesToggleWithoutTellingTheHostOrSaving) {
    struct Click {
        int x, y;
        ListenSwitches want;   // the switches after the click (mono, delta)
    };
    // The wanted states add up from click to click, starting with both off. MONO covers x 932 to
    // 987 and DELTA 991 to 1046, both y 518 to 540; the four corners switch both on and off again,
    // the four misses leave them off, and the last two clicks light DELTA, then MONO.
    const Click clicks[] = {
        {932, 518, {true, false}},  {991, 540, {true, true}},     // corners of MONO and DELTA
        {987, 540, {false, true}},  {1046, 518, {false, false}},
        {988, 529, {false, false}}, {932, 541, {false, false}},   // the gap and just outside
        {960, 515, {false, false}}, {1047, 529, {false, false}},
        {1046, 529, {false, true}}, {932, 529, {true, true}},
    };
    // One editor and one recorder serve all the clicks, so the checks after the loop cover the
    // whole run.
    EditorState editor;
    RecordingActions a;
    for (const Click& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        onPointerDown(editor, a, c.x, c.y);
        onPointerUp(editor, a);
        EXPECT_EQ(a.listening.mono, c.want.mono);
        EXPECT_EQ(a.listening.delta, c.want.delta);
    }
    EXPECT_TRUE(a.automated.empty());
    EXPECT_EQ(a.saves, 0);
    EXPECT_EQ(editor.dragTarget, -1);
}

}  // namespace
