// What the console shows, read back from frames the editor painted (WM_PRINTCLIENT) and
// compared with numbers worked out from the console's geometry and colours: a probe point
// per state, colours laid over the known background where a face is translucent. Text is
// checked by what only text paints in its rectangle, never by glyph pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor_fixture.h"

namespace {

using editortest::distance;
using editortest::Hooks;
using editortest::mix;
using editortest::OpenEditor;
using editortest::over;
using editortest::rgb;
using editortest::Rgb;

// The backgrounds the translucent faces lie on.
Rgb headerAt(float y) { return mix(rgb(0x0D121C), rgb(0x080B12), (y + 0.5f) / 50.0f); }
// The gradient runs from y 60 down 488 rows, and the added 0.5 samples it at the pixel's centre.
// At y 201 the mix is (201.5 - 60) / 488, about 0.29 of the way to the lower colour.
Rgb panelAt(float y) { return mix(rgb(0x0D111A), rgb(0x090C13), (y + 0.5f - 60.0f) / 488.0f); }

// An idle face is opaque: probes compare with this colour directly, on the header and on the panel
// alike, while the lit faces go through over() with the background of their own row.
constexpr Rgb idleFace{0x0E, 0x13, 0x1D};
// The low 24 bits are the colour and the top byte its opacity: 0x2A is 42 of 255, so about a sixth
// of the cyan shows over the background. The colour part matches accentCyan.
constexpr std::uint32_t litCyan = 0x2A6EC4E8;
constexpr std::uint32_t litAmber = 0x2AE2BC7A;
constexpr Rgb accentCyan{0x6E, 0xC4, 0xE8};
constexpr Rgb barTrack{0x16, 0x1E, 0x2C};
constexpr Rgb well{0x06, 0x09, 0x0F};

// A point in client pixels, and the largest distance() from the wanted colour that still passes.
// Flat opaque faces get 2, translucent ones about 4, and the knob's curved arc 8 to 14, since a
// pixel there may be partly covered.
struct Probe {
    int x, y;
    Rgb want;
    int tolerance;
};

// setUp runs on a newly opened editor before its frame is taken, so it sets just what differs from
// the defaults. An empty setUp means that the probes describe the default state.
struct StateCase {
    const char* name;
    std::function<void(OpenEditor&)> setUp;
    std::vector<Probe> probes;
};

// Parameter indexes as the host numbers them.
constexpr int lowCrossover = 0, highCrossover = 1, subFrequency = 2, subMono = 3;
// These are positions in the host's parameter list. A wrong number would change some other
// control, and the probes would then read a face that never moved.
constexpr int highWidth = 18, highPhase = 21, highGravity = 22, highSolo = 23, highMute = 24;
constexpr int dryWet = 25, bypass = 27, slotAB = 28;

// A logarithmic axis: 20 Hz sits at y 534 and 20 kHz at y 114, three decades over 420 rows. For
// 260 Hz, log10(260 / 20) is 1.114, so y = 114 + 420 * (1 - 0.371), about 378. The frequency must
// be above 0.
float frequencyToY(float hz) {
    return 114.0f + 420.0f * (1.0f - (std::log10(hz) - std::log10(20.0f)) / 3.0f);
}

// The centre of correlation segment i.
Probe segment(int i, Rgb want) { return {static_cast<int>(406.0f + 15.65f * i + 6.0f), 627, want, 2}; }

// Built once, on the first call. The expected numbers are worked out by hand from the geometry.
// For the correlation bar, segments 20 to 39 serve positive values and 0 to 19 negative ones, so
// 0.4 lights 0.4 * 20 = 8 segments, 20 to 27, and 28 must stay dark. Probing both sides of such an
// edge catches a fill that is too long as well as one that is too short.
const std::vector<StateCase>& stateCases() {
    static const std::vector<StateCase> cases = {
        {"active: ACTIVE lit cyan, green dot full",
         [](OpenEditor&) {},
         {{268, 34, over(headerAt(34), litCyan), 4}, {1016, 25, rgb(0x34D399), 3}}},
        {"bypassed: BYP idle, green dot dimmed",
         [](OpenEditor& e) { e.fx.set(bypass, 1.0f); },
         {{268, 34, idleFace, 2}, {1016, 25, over(headerAt(25), 0x6434D399), 4}}},
        {"slot A lit amber, B idle",
         [](OpenEditor&) {},
         {{326, 35, over(headerAt(35), litAmber), 4}, {350, 35, idleFace, 2}}},
        {"slot B lit amber, A idle",
         [](OpenEditor& e) { e.fx.set(slotAB, 1.0f); },
         {{326, 35, idleFace, 2}, {350, 35, over(headerAt(35), litAmber), 4}}},
        {"LINK off", [](OpenEditor&) {}, {{676, 35, idleFace, 2}}},
        {"LINK on",
         [](OpenEditor& e) { e.set(EditorValue::linkWidths, 1.0f); },
         {{676, 35, over(headerAt(35), litAmber), 4}}},
        {"HIGH phase off", [](OpenEditor& e) { e.fx.set(highPhase, 0.0f); }, {{283, 201, idleFace, 2}}},
        {"HIGH phase on",
         [](OpenEditor& e) { e.fx.set(highPhase, 1.0f); },
         {{283, 201, over(panelAt(201), litCyan), 4}}},
        {"solo and mute off", [](OpenEditor&) {}, {{30, 206, idleFace, 2}, {56, 206, idleFace, 2}}},
        {"solo and mute on",
         [](OpenEditor& e) {
             // Both are switched on together because their lit colours differ, amber for solo and
             // cyan for mute, so a swapped pair fails too.
             e.fx.set(highSolo, 1.0f);
             e.fx.set(highMute, 1.0f);
         },
         {{30, 206, over(panelAt(206), litAmber), 4}, {56, 206, over(panelAt(206), litCyan), 4}}},
        // One-sided cell (HIGH width, track x 91..163 at y 205): filled to 91 + 72 v.
        {"one-sided cell at 0.5",
         [](OpenEditor&) {},
         {{100, 206, accentCyan, 3}, {124, 206, accentCyan, 3}, {131, 206, barTrack, 2}, {150, 206, barTrack, 2}}},
        {"one-sided cell at 0",
         [](OpenEditor& e) { e.fx.set(highWidth, 0.0f); },
         {{92, 206, barTrack, 2}, {100, 206, barTrack, 2}}},
        // Two-sided cell (HIGH gravity, centre x 865): nothing at 0.5, a fill to one side.
        {"two-sided cell at 0.5",
         [](OpenEditor&) {},
         {{845, 206, barTrack, 2}, {885, 206, barTrack, 2}}},
        {"two-sided cell at 0",
         [](OpenEditor& e) { e.fx.set(highGravity, 0.0f); },
         {{835, 206, accentCyan, 3}, {860, 206, accentCyan, 3}, {885, 206, barTrack, 2}}},
        {"two-sided cell at 1",
         [](OpenEditor& e) { e.fx.set(highGravity, 1.0f); },
         {{845, 206, barTrack, 2}, {870, 206, accentCyan, 3}, {895, 206, accentCyan, 3}}},
        // DRY / WET knob at (322, 626), arc radius 16: its top is at 2/3 of the sweep.
        {"knob arc at 0: only the track",
         [](OpenEditor& e) { e.fx.set(dryWet, 0.0f); },
         {{322, 610, rgb(0x1E2838), 8}}},
        {"knob arc at 1",
         [](OpenEditor& e) { e.fx.set(dryWet, 1.0f); },
         {{322, 610, accentCyan, 10}, {311, 637, accentCyan, 14}, {333, 637, accentCyan, 14}}},
        // Output meters: a level of 0.5 fills to about 466 - 308; 0.001 (-60 dB) shows nothing.
        {"output meters at 0.5 and 0.001",
         [](OpenEditor& e) {
             // 0.5 is -6.02 dB. On a scale of 60 dB over 342 rows that fills 53.98 / 60 * 342,
             // about 308 rows, so the bar's top is near y 158: y 170 is filled and y 150 is not.
             // The fill colour depends on the height above y 466, not on the level. Different
             // levels left and right also show a swap of the channels.
             e.set(EditorValue::meterLevelLeft, 0.5f);
             e.set(EditorValue::meterLevelRight, 0.001f);
         },
         {{937, 170, mix(rgb(0x6EC4E8), rgb(0xE2BC7A), (466.0f - 170.5f) / 342.0f), 4},
          {937, 462, mix(rgb(0x6EC4E8), rgb(0xE2BC7A), (466.0f - 462.5f) / 342.0f), 4},
          {937, 150, rgb(0x080C13), 1},
          {949, 462, rgb(0x080C13), 1},
          {949, 300, rgb(0x080C13), 1}}},
        {"correlation +1",
         [](OpenEditor& e) { e.set(EditorValue::correlationDisplay, 1.0f); },
         {segment(20, accentCyan), segment(39, accentCyan), segment(19, rgb(0x131A26)), segment(0, rgb(0x131A26))}},
        {"correlation 0",
         [](OpenEditor& e) { e.set(EditorValue::correlationDisplay, 0.0f); },
         {segment(19, rgb(0x131A26)), segment(20, rgb(0x131A26)), segment(39, rgb(0x131A26))}},
        {"correlation 0.4",
         [](OpenEditor& e) { e.set(EditorValue::correlationDisplay, 0.4f); },
         {segment(20, accentCyan), segment(27, accentCyan), segment(28, rgb(0x131A26)), segment(19, rgb(0x131A26))}},
        {"correlation -1",
         [](OpenEditor& e) { e.set(EditorValue::correlationDisplay, -1.0f); },
         {segment(0, rgb(0xEE6860)), segment(19, rgb(0xEE6860)), segment(20, rgb(0x131A26))}},
    };
    return cases;
}

// With VZ_EDITOR_PICTURES set to a folder, each state's frame is saved there as PNG too, to
// look at.
void keepPicture(const WindowPixels& p, int number) {
    // With the variable unset getenv returns null and nothing is written.
    if (const char* folder = std::getenv("VZ_EDITOR_PICTURES")) {
        // The state cases take numbers 0 to 21. Other tests use 100 and 101, so their pictures do
        // not overwrite these.
        const std::string name = std::string(folder) + "\\state-" + std::to_string(number) + ".png";
        // The path is widened one char at a time, which holds for ASCII folder names. A failed
        // save fails the test but lets the probes run.
        EXPECT_TRUE(savePng(p, std::wstring(name.begin(), name.end())));
    }
}

TEST(EditorPixels, EveryStateShowsItsColours) {
    int number = 0;
    for (const StateCase& c : stateCases()) {
        SCOPED_TRACE(c.name);
        // A new editor for each case, so no parameter or meter value carries over from the one
        // before.
        OpenEditor e;
        c.setUp(e);
        const WindowPixels p = e.picture();
        // The probe points are for a frame 1080 wide. At another size they would land on other
        // controls, so the test stops here.
        ASSERT_EQ(p.width, 1080);
        // Saved before the probes are checked, so a failing state leaves its picture as well.
        keepPicture(p, number++);
        for (const Probe& probe : c.probes) {
            const Rgb got = rgb(p.at(probe.x, probe.y));
            EXPECT_LE(distance(got, probe.want), probe.tolerance)
                << "at (" << probe.x << ", " << probe.y << "): got " << got.r << "," << got.g << "," << got.b
                << " want " << probe.want.r << "," << probe.want.g << "," << probe.want.b;
        }
    }
}

// Pixels of a rectangle that stand out from its background colour: what text paints.
int textPixels(const WindowPixels& p, RECT r, Rgb background) {
    // The right and bottom edges are exclusive. The callers take the background from the
    // rectangle's own top-left pixel, so that corner must be free of text.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            // 40 is far above the slow drift of the panel's gradient, so a bare stretch counts as
            // 0.
            n += distance(rgb(p.at(x, y)), background) > 40 ? 1 : 0;
        }
    }
    return n;
}

// The most saturated colour in a rectangle: the colour its text is drawn in.
Rgb textColour(const WindowPixels& p, RECT r) {
    Rgb best{};
    // Starting below 0 lets even a black first pixel be taken.
    int bestSpread = -1;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const Rgb c = rgb(p.at(x, y));
            // The sum of the three channels, so the brightest pixel wins. That finds the text
            // because it is lighter than its background: cyan 6EC4E8 gives 110 + 196 + 232 = 538,
            // the panel's 0D111A just 56.
            const int spread = c.r + c.g + c.b;
            if (spread > bestSpread) {
                bestSpread = spread;
                best = c;
            }
        }
    }
    return best;
}

// The allowance is much wider than the one for faces, because thin antialiased strokes may have no
// pixel that reaches the full text colour.
bool sameHue(Rgb got, Rgb want) {
    // Brightest glyph pixels keep the text colour's channel order and rough proportions.
    return distance(got, want) <= 48;
}

TEST(EditorPixels, TextIsPaintedWhereItBelongs) {
    OpenEditor e;
    const WindowPixels p = e.picture();
    struct TextCase {
        const char* what;
        RECT r;
    };
    // Left, top, right, bottom in client pixels. Each rectangle starts on plain background, since
    // its first pixel is the reference for the count.
    const TextCase texts[] = {
        {"title", {29, 8, 200, 30}},
        {"panel 01 title", {35, 66, 300, 84}},
        {"column label WIDTH (%)", {82, 94, 172, 108}},
        {"row label HIGH", {26, 164, 74, 186}},
        {"preset name", {456, 14, 634, 36}},
        {"badge v3.1.0", {912, 14, 966, 36}},
        {"hint line", {26, 520, 368, 538}},
        {"output scale 0 dB", {1010, 288, 1054, 302}},
        {"correlation label", {406, 602, 556, 616}},
    };
    for (const TextCase& t : texts) {
        SCOPED_TRACE(t.what);
        EXPECT_GE(textPixels(p, t.r, rgb(p.at(t.r.left, t.r.top))), 12);
    }
    // Nothing text-like in a plain stretch of panel.
    EXPECT_LE(textPixels(p, {200, 370, 260, 400}, rgb(p.at(200, 370))), 0);
}

TEST(EditorPixels, TextColoursFollowTheState) {
    struct Case {
        const char* what;
        std::function<void(OpenEditor&)> setUp;
        RECT r;
        Rgb want;
    };
    // The same rectangle is read in several states, so a colour that ignores the state fails at
    // least one of them. The correlation readout, for one, must turn amber at 0, cyan at 0.4 and
    // red at -1.
    const Case cases[] = {
        {"one-sided cell at 0: grey text", [](OpenEditor& e) { e.fx.set(highWidth, 0.0f); }, {90, 167, 164, 200},
         rgb(0x8C9CB4)},
        {"one-sided cell at 0.5: cyan text", [](OpenEditor&) {}, {90, 167, 164, 200}, accentCyan},
        {"two-sided cell at 0.5: cyan text", [](OpenEditor&) {}, {828, 167, 902, 200}, accentCyan},
        {"correlation 0: amber readout", [](OpenEditor& e) { e.set(EditorValue::correlationDisplay, 0.0f); },
         {862, 602, 1030, 616}, rgb(0xE2BC7A)},
        {"correlation 0.4: cyan readout", [](OpenEditor& e) { e.set(EditorValue::correlationDisplay, 0.4f); },
         {862, 602, 1030, 616}, rgb(0x6EC4E8)},
        {"correlation -1: red readout", [](OpenEditor& e) { e.set(EditorValue::correlationDisplay, -1.0f); },
         {862, 602, 1030, 616}, rgb(0xF2665E)},
        {"ACTIVE: light cyan", [](OpenEditor&) {}, {264, 14, 314, 36}, rgb(0xA2E0F8)},
        {"BYP: label grey", [](OpenEditor& e) { e.fx.set(bypass, 1.0f); }, {264, 14, 314, 36}, rgb(0x8C9CB4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenEditor e;
        c.setUp(e);
        const WindowPixels p = e.picture();
        const Rgb got = textColour(p, c.r);
        EXPECT_TRUE(sameHue(got, c.want)) << got.r << "," << got.g << "," << got.b;
    }
}

TEST(EditorPixels, ShieldBannerShowsOnlyWhileTripped) {
    OpenEditor e;
    // This point is inside the banner's area but left of the well, so what lies under the banner
    // there is the plain panel gradient, which panelAt can work out.
    const Rgb before = rgb(e.picture().at(372, 372));
    EXPECT_LE(distance(before, panelAt(372)), 3);

    // Arming alone does not trip the shield; the fault has to be met while audio is processed,
    // hence the sound() that follows.
    Hooks::get().arm(static_cast<int>(FaultSite::processBlock), static_cast<int>(FaultKind::cppException));
    e.sound();
    ASSERT_EQ(Hooks::get().tripped(e.fx.effect), 1);
    const WindowPixels tripped = e.picture();
    keepPicture(tripped, 100);
    // The banner's opacity is 0xEB, 235 of 255, so a little of the panel still shows through and
    // has to be in the expected colour.
    EXPECT_LE(distance(rgb(tripped.at(372, 372)), over(panelAt(372), 0xEB1C0C0E)), 4);
    EXPECT_GE(textPixels(tripped, {350, 300, 730, 324}, rgb(tripped.at(350, 300))), 40) << "the banner's text";
    // The button's amber lies on the banner, which itself lies on the well. Its background is
    // therefore read from the frame, just left of the button on the same row, rather than
    // calculated.
    EXPECT_LE(distance(rgb(tripped.at(476, 362)), over(rgb(tripped.at(465, 362)), litAmber)), 6)
        << "RESET ENGINE lit amber";

    // The shield is reset through the hook, not by a click, so this test depends on the painting
    // alone. A new frame is taken afterwards.
    Hooks::get().resetShield(e.fx.effect);
    EXPECT_LE(distance(rgb(e.picture().at(372, 372)), panelAt(372)), 3);
}

// Clears the field of particles, so the shading and the lines can be read.
void noParticles(OpenEditor& e) {
    // Covers the same 240 slots that ParticlesStayInsideTheWell fills; a slot left out could still
    // draw over a probe point.
    for (int i = 0; i < 240; ++i) {
        Hooks::get().setParticle(e.fx.effect, i, 0.5f, 0.5f, 0.0f, 0.5f, 0);
    }
}

TEST(EditorPixels, SubBassShadingFollowsTheSwitch) {
    OpenEditor e;
    noParticles(e);
    // The parameter spans 20 to 300 Hz, so 100 Hz is 80 / 280, about 0.286.
    e.fx.set(subFrequency, (100.0f - 20.0f) / 280.0f);
    e.fx.set(subMono, 0.0f);
    // 100 Hz comes out at y 436. Lower frequencies are further down, so the probe at y 525 is in
    // the shaded part and the one at ys - 6 = 430 is above it.
    const int ys = static_cast<int>(frequencyToY(100.0f));
    EXPECT_LE(distance(rgb(e.picture().at(420, 525)), well), 2) << "off: the bare well";
    e.fx.set(subMono, 1.0f);
    const WindowPixels on = e.picture();
    EXPECT_LE(distance(rgb(on.at(420, 525)), over(well, 0x22E2BC7A)), 3) << "on: shaded";
    EXPECT_LE(distance(rgb(on.at(420, ys - 6)), well), 2) << "above the frequency: not shaded";
    // The label is looked for in the 13 rows just above the line, where the well is unshaded and
    // its corner pixel is a clean reference.
    EXPECT_GE(textPixels(on, {580, ys - 14, 670, ys - 1}, rgb(on.at(580, ys - 14))), 10) << "MONO < 100 Hz";
}

// A row of a dashed line lights pixels across the well; the rows beside it stay dark.
int linePixels(const WindowPixels& p, int y) {
    int n = 0;
    for (int x = 610; x < 670; ++x) {
        const Rgb c = rgb(p.at(x, y));
        // Blue must be bright and clearly above red. The bare well, with blue at 15, fails the
        // first test, and an amber tone, with more red than blue, fails the second.
        n += (c.b > 60 && c.b > c.r + 20) ? 1 : 0;
    }
    return n;
}

TEST(EditorPixels, CrossoverLinesSitAtTheirFrequencies) {
    struct Case {
        float lowHz, highHz;
    };
    for (const Case c : {Case{260.0f, 4000.0f}, Case{1000.0f, 12000.0f}}) {
        SCOPED_TRACE(c.highHz);
        OpenEditor e;
        noParticles(e);
        // The inverse of the parameter ranges, 40 to 4000 Hz for the low line and 500 to 18000 Hz
        // for the high one: 260 Hz becomes 220 / 3960, about 0.056.
        e.fx.set(lowCrossover, (c.lowHz - 40.0f) / 3960.0f);
        e.fx.set(highCrossover, (c.highHz - 500.0f) / 17500.0f);
        const WindowPixels p = e.picture();
        for (const float hz : {c.lowHz, c.highHz}) {
            const int y = static_cast<int>(std::floor(frequencyToY(hz)));
            // The exact height falls between two pixel rows: 4 kHz is at 211.86, so the line may
            // light row 211 or 212. The better of the two counts.
            const int lit = std::max(linePixels(p, y), linePixels(p, y + 1));
            // 15 of the 60 columns are enough because the line is dashed. The dark rows checked
            // next lie 5 beyond either row of the pair, so a thick or misplaced line fails.
            EXPECT_GE(lit, 15) << hz << " Hz at y " << y;
            EXPECT_EQ(linePixels(p, y - 5), 0) << hz << " Hz, 5 above";
            EXPECT_EQ(linePixels(p, y + 6), 0) << hz << " Hz, 6 below";
        }
    }
}

// Particles placed across the well's top edge are cut at the well: outside it the frame is
// the frame without particles, pixel for pixel; inside, they show.
TEST(EditorPixels, ParticlesStayInsideTheWell) {
    OpenEditor e;
    noParticles(e);
    // The baseline comes from the same editor with the particles cleared, so that the particles
    // are the one thing changed between the two frames.
    const WindowPixels empty = e.picture();
    for (int i = 0; i < 240; ++i) {
        const float x = static_cast<float>(i % 40) / 39.0f;               // the whole width and beyond
        // 1 is the well's top edge and larger values lie above it. The first 120 particles are
        // centred just outside and reach in, the other 120 just inside and reach out.
        const float y = i < 120 ? 1.005f : 0.985f;   // across the top edge, and just inside it
        Hooks::get().setParticle(e.fx.effect, i, x, y, 6.0f, 1.0f, i % 2);
    }
    const WindowPixels full = e.picture();
    keepPicture(full, 101);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 680; ++y) {
        for (int x = 0; x < 1080; ++x) {
            // An exact comparison with no tolerance, so even a faint antialiased fringe beyond the
            // clip counts.
            const bool differs = empty.at(x, y) != full.at(x, y);
            // The clip's right and bottom bounds are exclusive. Vertically it is one row inside
            // the frequency axis, which runs from 114 to 534.
            const bool inClip = x >= 405 && x < 675 && y >= 115 && y < 533;
            (inClip ? inside : outside) += differs ? 1 : 0;
        }
    }
    EXPECT_EQ(outside, 0) << "pixels changed outside the well";
    // Without this the test would also pass if no particle were drawn at all.
    EXPECT_GT(inside, 100) << "the particles inside show";
}

}  // namespace
