// What the console shows, read back from frames the editor painted (WM_PRINTCLIENT) and
// compared with numbers worked out from the console's geometry and colours: the table of
// states every backend is checked against (console_pixel_states.h), then what only the
// module's test hooks reach here (a tripped shield, particles placed by hand).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console_pixel_states.h"
#include "editor_fixture.h"
#include "vst2/vendor_calls.h"

namespace {

using namespace pixelstates;
using editortest::Hooks;
using editortest::OpenEditor;

// Applies the settings in list order, each by one of three routes: parameters through the host's
// parameter call, listening through a vendor dispatch, and whatever kind remains through the test
// hook, where the index is read as an EditorValue. A new kind would silently take that last route
// unless it gets its own branch.
void apply(OpenEditor& e, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        if (s.kind == Setting::Kind::parameter) {
            e.fx.set(s.index, s.value);
        } else if (s.kind == Setting::Kind::listening) {
            // The mode travels as a whole number in the dispatch's integer argument, so the
            // float's fraction is dropped: 2.0f arrives as 2.
            e.fx.dispatch(vst2::effVendorSpecific, vendorcall::listen, static_cast<std::intptr_t>(s.value));
        } else {
            e.set(static_cast<EditorValue>(s.index), s.value);
        }
    }
}

// With VZ_EDITOR_PICTURES set to a folder, each state's frame is saved there as PNG too, to
// look at.
void keepPicture(const WindowPixels& p, int number) {
    // With the variable unset nothing is written and the test goes on. A failed save fails the
    // test but doesn't stop it.
    if (const char* folder = std::getenv("VZ_EDITOR_PICTURES")) {
        const std::string name = std::string(folder) + "\\state-" + std::to_string(number) + ".png";
        EXPECT_TRUE(savePng(p, std::wstring(name.begin(), name.end())));
    }
}

TEST(EditorPixels, EveryStateShowsItsColours) {
    int number = 0;
    for (const StateCase& c : stateCases()) {
        SCOPED_TRACE(c.name);
        // A new editor for each state, so no setting carries over from the case before.
        OpenEditor e;
        apply(e, c.settings);
        const WindowPixels p = e.picture();
        // Probe positions assume the full-size frame. At another width they would land on the
        // wrong pixels, so the whole test stops here, later states included.
        ASSERT_EQ(p.width, 1080);
        // Numbers follow the table from 0. The other tests save from 100, 101 and 200 upwards to
        // keep their pictures apart.
        keepPicture(p, number++);
        for (const Probe& probe : c.probes) {
            const Rgb got = rgb(p.at(probe.x, probe.y));
            EXPECT_LE(distance(got, probe.want), probe.tolerance)
                << "at (" << probe.x << ", " << probe.y << "): got " << got.r << "," << got.g << ","
                << got.b << " want " << probe.want.r << "," << probe.want.g << "," << probe.want.b;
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
    // The counter-check for the loop above: a count that took bare panel for text could reach 12
    // anywhere.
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
    const WindowPixels before = e.picture();
    // Armed before any sound is processed, because the fault waits in processBlock and needs a
    // block to set it off. The check on tripped then proves it fired before the frame is taken.
    Hooks::get().arm(static_cast<int>(FaultSite::processBlock),
                     static_cast<int>(FaultKind::cppException));
    e.sound();
    ASSERT_EQ(Hooks::get().tripped(e.fx.effect), 1);
    const WindowPixels tripped = e.picture();
    keepPicture(tripped, 100);
    Hooks::get().resetShield(e.fx.effect);
    // The third frame is painted after the reset, so the banner must be missing before the trip,
    // present during it and gone again afterwards.
    expectShieldBanner(before, tripped, e.picture());
}

void place(OpenEditor& e, int i, const PlacedParticle& p) {
    Hooks::get().setParticle(e.fx.effect, i, p.x, p.y, p.size, p.brightness, p.followsOutput);
}

// Overwrites all 240 slots that the particle test below fills, so stray particles can't colour the
// pixels being compared.
void noParticles(OpenEditor& e) {
    for (int i = 0; i < 240; ++i) {
        place(e, i, noParticle);
    }
}

TEST(EditorPixels, SubBassShadingFollowsTheSwitch) {
    OpenEditor e;
    noParticles(e);
    e.fx.set(subFrequency, subFrequencyAt100Hz);
    e.fx.set(subMono, 0.0f);
    const WindowPixels off = e.picture();
    // Only this switch changes between the two frames, so a difference in shading comes from it
    // and not from the frequency set earlier.
    e.fx.set(subMono, 1.0f);
    expectSubBassShading(off, e.picture());
}

TEST(EditorPixels, CrossoverLinesSitAtTheirFrequencies) {
    for (const CrossoverCase& c : crossoverCases) {
        SCOPED_TRACE(c.highHz);
        OpenEditor e;
        noParticles(e);
        e.fx.set(lowCrossover, c.lowValue());
        e.fx.set(highCrossover, c.highValue());
        expectCrossoverLines(e.picture(), c);
    }
}

TEST(EditorPixels, NoLineRunsThroughALabel) {
    int number = 200;
    for (const LabelCase& labels : labelCases()) {
        SCOPED_TRACE(labels.name);
        OpenEditor e;
        noParticles(e);
        apply(e, labels.settings);
        const WindowPixels p = e.picture();
        keepPicture(p, number++);
        expectNoLineThroughLabels(p, labels);
    }
}

TEST(EditorPixels, ParticlesStayInsideTheWell) {
    OpenEditor e;
    noParticles(e);
    const WindowPixels empty = e.picture();
    // The empty frame is already taken, so what differs in the next one is down to these
    // particles.
    for (int i = 0; i < 240; ++i) {
        place(e, i, edgeParticle(i));
    }
    const WindowPixels full = e.picture();
    keepPicture(full, 101);
    expectParticlesInsideTheWell(empty, full);
}

}   // namespace
