// The update panel's scale, hit areas and texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "update/update_choice.h"
#include "update/update_panel_layout.h"

namespace {

using namespace VeloraUpdateShield;

// The scale is the DPI over 96 in steps of 0.05, or the requested scale when one is given, and is
// then held within limits. For example 110 / 96 = 1.146 gives 1.15, and 480 / 96 = 5 is capped at
// 2.25.
TEST(UpdatePanelLayout, ScaleFitsTheWorkAreaAndFollowsTheDpi) {
    struct Case {
        int width, height;
        float requested;
        int dpi;
        float want;
    };
    // A requested scale may go below 1, but 0.5 is raised to 0.65. At 240 DPI the work area has
    // the last word: 1.2032 keeps the panel at about 602 of the 640 pixels available.
    const Case cases[] = {
        {1920, 1040, 0, 96, 1.15f},    // a large monitor at the plain DPI reads at 1.15
        {1920, 1040, 0, 0, 1.15f},     // no DPI told: 96
        {1280, 720, 0, 96, 1.0f},
        {1600, 900, 0, 110, 1.15f},
        {1280, 720, 0, 100, 1.05f},    // rounded to a multiple of 0.05
        {800, 600, 0, 144, 1.5f},
        {3840, 2160, 0, 192, 2.0f},
        {3840, 2160, 0, 480, 2.25f},
        {3840, 2160, 0, 500, 1.15f},   // out of range: 96
        {640, 480, 0, 240, 1.2032f},   // the work area limits it
        {300, 200, 0, 240, 1.2032f},   // a smaller work area counts as 640 x 480
        {1920, 1040, 0.8f, 96, 0.8f},  // a requested scale stands for the DPI's
        {1920, 1040, 0.5f, 96, 0.65f},
        {1280, 720, 0, 72, 1.0f},      // never below 1 from the DPI
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " requested " << c.requested << " dpi " << c.dpi);
        // The tolerance absorbs float rounding yet is far finer than the 0.05 step, so a wrong
        // step still fails.
        EXPECT_NEAR(panelScaleFor(c.width, c.height, c.requested, c.dpi), c.want, 1e-4f);
    }
    const float scale = panelScaleFor(1920, 1040, 0, 96);
    // 575 pixels at 1.15 are 500 logical units, and 375 pixels are about 326; the hit areas tested
    // below use those units.
    EXPECT_EQ(panelPixelWidth(scale), 575);
    EXPECT_EQ(panelPixelHeight(scale), 375);
    EXPECT_EQ(panelCornerEllipse(scale), 13);
}

TEST(UpdatePanelLayout, PointerPositionsMapToLogicalUnitsAndHitAreas) {
    const float scale = panelScaleFor(1920, 1040, 0, 96);
    struct Case {
        int px, py, x, y, hover;
    };
    // Pixels are divided by the scale and the fraction dropped: 267 / 1.15 = 232.2 gives 232, the
    // last column of the primary button, while 268 gives 233, just outside it. Likewise 340
    // becomes 295.
    const Case cases[] = {
        {266, 340, 231, 295, panelHoverPrimary},
        {267, 340, 232, 295, panelHoverPrimary},
        {268, 340, 233, 295, panelHoverNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << ", " << c.py);
        int x = 0, y = 0;
        // The position travels in one 32-bit value, x in the low 16 bits and y in the high 16, as
        // in a Windows mouse message.
        panelLogicalPoint(static_cast<std::uint32_t>(c.px) | (static_cast<std::uint32_t>(c.py) << 16), scale, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(panelHoverAt(x, y), c.hover);
    }
    struct Area {
        int x, y, hover, choice;
        bool drags;
    };
    // Edges belong to their area: 490, 232 and 380 still hit, and one unit further does not. The
    // close box and the close button have separate hover values but lead to the same choice. A
    // choice of 0 means that nothing is pressed there.
    const Area areas[] = {
        {462, 10, panelHoverCloseBox, updateChoiceClose, false},
        {490, 34, panelHoverCloseBox, updateChoiceClose, false},
        {491, 20, panelHoverNone, 0, true},
        {20, 270, panelHoverPrimary, updateChoiceLaunch, false},
        {232, 306, panelHoverPrimary, updateChoiceLaunch, false},
        {20, 307, panelHoverNone, 0, false},
        {244, 288, panelHoverPortal, updateChoicePortal, false},
        {380, 288, panelHoverPortal, updateChoicePortal, false},
        {381, 288, panelHoverNone, 0, false},
        {392, 288, panelHoverClose, updateChoiceClose, false},
        {480, 288, panelHoverClose, updateChoiceClose, false},
        {100, 43, panelHoverNone, 0, true},    // the header drags
        {100, 44, panelHoverNone, 0, false},
        {100, 0, panelHoverNone, 0, true},
    };
    // Three functions answer for the same point and must agree: where a button or the close box is
    // hit, the panel must not drag. The close box lies within the header, so it has to be left out
    // of the drag area.
    for (const Area& a : areas) {
        SCOPED_TRACE(testing::Message() << a.x << ", " << a.y);
        EXPECT_EQ(panelHoverAt(a.x, a.y), a.hover);
        EXPECT_EQ(panelChoiceAt(a.x, a.y), a.choice);
        EXPECT_EQ(panelDragsAt(a.x, a.y), a.drags);
    }
}

TEST(UpdatePanelLayout, TextsFollowTheStateAndTheReleaseData) {
    UpdateInfo info;
    info.productName = "VevovuZezarod";
    info.installedVersion = "3.1.0";
    info.installedBuild = 20261216;
    const std::string explanation =
        "Your installed binary matches the latest release manifest. Launch VeloraUpdater.exe anytime "
        "to verify and synchronize all 15 Velora Audio Suite plugins.";

    // Before any manifest listed the product: the installed release in the status colour.
    PanelTexts texts = panelTexts(info, UpdateState::Idle);
    // The escaped bytes are the UTF-8 form of the bullet U+2022. The blank after them also ends
    // the last hex escape, which would otherwise take in any hex digits that follow.
    EXPECT_EQ(texts.statusLine, "VevovuZezarod  \xE2\x80\xA2  Up to Date");
    EXPECT_EQ(texts.statusColour, 0xFF2DB987u);
    EXPECT_EQ(texts.installedValue, "v3.1.0  (20261216)");
    // With latestVersion still empty, the manifest line repeats the installed release instead of
    // showing an empty version and build 0.
    EXPECT_EQ(texts.manifestValue, "v3.1.0  (20261216)");
    EXPECT_EQ(texts.notes, explanation);
    EXPECT_EQ(texts.primaryLabel, "VERIFY ALL 15 PLUGINS");

    // A failed check looks up to date.
    const PanelTexts failed = panelTexts(info, UpdateState::CheckFailed);
    // This relies on texts still holding the Idle result, so it has to come before texts is
    // assigned again below.
    EXPECT_EQ(failed.statusLine, texts.statusLine);
    EXPECT_EQ(failed.primaryLabel, "VERIFY ALL 15 PLUGINS");

    // An update with empty notes shows the explanation under "New Update Ready".
    info.latestVersion = "3.2.0";
    // From here on info is changed step by step, and each check builds on the fields set before
    // it.
    info.latestBuild = 20270101;
    texts = panelTexts(info, UpdateState::UpdateAvailable);
    EXPECT_EQ(texts.statusLine, "VevovuZezarod  \xE2\x80\xA2  New Update Ready");
    EXPECT_EQ(texts.statusColour, 0xFFEAB308u);
    EXPECT_EQ(texts.manifestValue, "v3.2.0  (20270101)");
    EXPECT_EQ(texts.notes, explanation);
    EXPECT_EQ(texts.primaryLabel, "SYNC & UPDATE ALL 15");
    // Release notes that are not empty replace the standing explanation.
    info.releaseNotes = "Wider";
    EXPECT_EQ(panelTexts(info, UpdateState::UpdateAvailable).notes, "Wider");
}

}  // namespace
