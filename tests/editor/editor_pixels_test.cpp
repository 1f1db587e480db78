// What the console shows, read back from frames the editor painted (WM_PRINTCLIENT) and
// compared with numbers worked out from the console's geometry and colours: the table of
// states every backend is checked against (console_pixel_states.h), then what only the
// module's test hooks reach here (a tripped shield, particles placed by hand).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_pixel_states.h"
#include "editor_fixture.h"

namespace {

using namespace pixelstates;
using editortest::Hooks;
using editortest::OpenEditor;

constexpr std::uint32_t litAmber = 0x2AE2BC7A;
constexpr Rgb well{0x06, 0x09, 0x0F};

void apply(OpenEditor& e, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        if (s.kind == Setting::Kind::parameter) {
            e.fx.set(s.index, s.value);
        } else {
            e.set(static_cast<EditorValue>(s.index), s.value);
        }
    }
}

float frequencyToY(float hz) {
    return 114.0f + 420.0f * (1.0f - (std::log10(hz) - std::log10(20.0f)) / 3.0f);
}

// With VZ_EDITOR_PICTURES set to a folder, each state's frame is saved there as PNG too, to
// look at.
void keepPicture(const WindowPixels& p, int number) {
    if (const char* folder = std::getenv("VZ_EDITOR_PICTURES")) {
        const std::string name = std::string(folder) + "\\state-" + std::to_string(number) + ".png";
        EXPECT_TRUE(savePng(p, std::wstring(name.begin(), name.end())));
    }
}

TEST(EditorPixels, EveryStateShowsItsColours) {
    int number = 0;
    for (const StateCase& c : stateCases()) {
        SCOPED_TRACE(c.name);
        OpenEditor e;
        apply(e, c.settings);
        const WindowPixels p = e.picture();
        ASSERT_EQ(p.width, 1080);
        keepPicture(p, number++);
        for (const Probe& probe : c.probes) {
            const Rgb got = rgb(p.at(probe.x, probe.y));
            EXPECT_LE(distance(got, probe.want), probe.tolerance)
                << "at (" << probe.x << ", " << probe.y << "): got " << got.r << "," << got.g << "," << got.b
                << " want " << probe.want.r << "," << probe.want.g << "," << probe.want.b;
        }
    }
}

TEST(EditorPixels, TextIsPaintedWhereItBelongs) {
    OpenEditor e;
    const WindowPixels p = e.picture();
    for (const TextPlace& t : textPlaces()) {
        SCOPED_TRACE(t.what);
        EXPECT_GE(textPixels(p, t.area), 12);
    }
    EXPECT_LE(textPixels(p, plainPanel), 0) << "nothing text-like in a plain stretch of panel";
}

TEST(EditorPixels, TextColoursFollowTheState) {
    for (const TextColourCase& c : textColourCases()) {
        SCOPED_TRACE(c.what);
        OpenEditor e;
        apply(e, c.settings);
        const WindowPixels p = e.picture();
        const Rgb got = textColour(p, c.area);
        EXPECT_TRUE(sameHue(got, c.want)) << got.r << "," << got.g << "," << got.b;
    }
}

TEST(EditorPixels, ShieldBannerShowsOnlyWhileTripped) {
    OpenEditor e;
    const Rgb before = rgb(e.picture().at(372, 372));
    EXPECT_LE(distance(before, panelAt(372)), 3);

    Hooks::get().arm(static_cast<int>(FaultSite::processBlock), static_cast<int>(FaultKind::cppException));
    e.sound();
    ASSERT_EQ(Hooks::get().tripped(e.fx.effect), 1);
    const WindowPixels tripped = e.picture();
    keepPicture(tripped, 100);
    EXPECT_LE(distance(rgb(tripped.at(372, 372)), over(panelAt(372), 0xEB1C0C0E)), 4);
    EXPECT_GE(textPixels(tripped, {350, 300, 730, 324}, rgb(tripped.at(350, 300))), 40) << "the banner's text";
    EXPECT_LE(distance(rgb(tripped.at(476, 362)), over(rgb(tripped.at(465, 362)), litAmber)), 6)
        << "RESET ENGINE lit amber";

    Hooks::get().resetShield(e.fx.effect);
    EXPECT_LE(distance(rgb(e.picture().at(372, 372)), panelAt(372)), 3);
}

// Clears the field of particles, so the shading and the lines can be read.
void noParticles(OpenEditor& e) {
    for (int i = 0; i < 240; ++i) {
        Hooks::get().setParticle(e.fx.effect, i, 0.5f, 0.5f, 0.0f, 0.5f, 0);
    }
}

TEST(EditorPixels, SubBassShadingFollowsTheSwitch) {
    OpenEditor e;
    noParticles(e);
    e.fx.set(subFrequency, (100.0f - 20.0f) / 280.0f);
    e.fx.set(subMono, 0.0f);
    const int ys = static_cast<int>(frequencyToY(100.0f));
    EXPECT_LE(distance(rgb(e.picture().at(420, 525)), well), 2) << "off: the bare well";
    e.fx.set(subMono, 1.0f);
    const WindowPixels on = e.picture();
    EXPECT_LE(distance(rgb(on.at(420, 525)), over(well, 0x22E2BC7A)), 3) << "on: shaded";
    EXPECT_LE(distance(rgb(on.at(420, ys - 6)), well), 2) << "above the frequency: not shaded";
    EXPECT_GE(textPixels(on, {580, ys - 14, 670, ys - 1}, rgb(on.at(580, ys - 14))), 10) << "MONO < 100 Hz";
}

// A row of a dashed line lights pixels across the well; the rows beside it stay dark.
int linePixels(const WindowPixels& p, int y) {
    int n = 0;
    for (int x = 610; x < 670; ++x) {
        const Rgb c = rgb(p.at(x, y));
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
        e.fx.set(lowCrossover, (c.lowHz - 40.0f) / 3960.0f);
        e.fx.set(highCrossover, (c.highHz - 500.0f) / 17500.0f);
        const WindowPixels p = e.picture();
        for (const float hz : {c.lowHz, c.highHz}) {
            const int y = static_cast<int>(std::floor(frequencyToY(hz)));
            const int lit = std::max(linePixels(p, y), linePixels(p, y + 1));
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
    const WindowPixels empty = e.picture();
    for (int i = 0; i < 240; ++i) {
        const float x = static_cast<float>(i % 40) / 39.0f;               // the whole width and beyond
        const float y = i < 120 ? 1.005f : 0.985f;   // across the top edge, and just inside it
        Hooks::get().setParticle(e.fx.effect, i, x, y, 6.0f, 1.0f, i % 2);
    }
    const WindowPixels full = e.picture();
    keepPicture(full, 101);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 680; ++y) {
        for (int x = 0; x < 1080; ++x) {
            const bool differs = empty.at(x, y) != full.at(x, y);
            const bool inClip = x >= 405 && x < 675 && y >= 115 && y < 533;
            (inClip ? inside : outside) += differs ? 1 : 0;
        }
    }
    EXPECT_EQ(outside, 0) << "pixels changed outside the well";
    EXPECT_GT(inside, 100) << "the particles inside show";
}

}  // namespace
