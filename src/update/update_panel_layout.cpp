#include "update/update_panel_layout.h"

#include <algorithm>
#include <cmath>

#include "state/suite_members.h"
#include "update/update_choice.h"

namespace VeloraUpdateShield {

namespace {

bool inside(int x, int y, int left, int right, int top, int bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

bool inCloseBox(int x, int y) { return inside(x, y, 462, 490, 10, 34); }

}  // namespace

int panelHoverAt(int x, int y) {
    if (inCloseBox(x, y)) {
        return panelHoverCloseBox;
    }
    // The three buttons share one row; the gaps between them, x 233 to 243 and 381 to 391, fall
    // through to panelHoverNone.
    if (y >= 270 && y <= 306) {
        if (x >= 20 && x <= 232) {
            return panelHoverPrimary;
        }
        if (x >= 244 && x <= 380) {
            return panelHoverPortal;
        }
        if (x >= 392 && x <= 480) {
            return panelHoverClose;
        }
    }
    return panelHoverNone;
}

bool panelDragsAt(int x, int y) { return y >= 0 && y < 44 && !inCloseBox(x, y); }

int panelChoiceAt(int x, int y) {
    switch (panelHoverAt(x, y)) {
        case panelHoverCloseBox: return updateChoiceClose;
        case panelHoverPrimary: return updateChoiceLaunch;
        case panelHoverPortal: return updateChoicePortal;
        case panelHoverClose: return updateChoiceClose;
        default: return 0;
    }
}

// At scale 1.25 the packed value 0x00C80064 holds x 100 and y 200 and gives the logical point (80,
// 160).
void panelLogicalPoint(std::uint32_t packedPixels, float scale, int& x, int& y) {
    const float px = static_cast<float>(packedPixels & 0xFFFFu);
    const float py = static_cast<float>((packedPixels >> 16) & 0xFFFFu);
    x = static_cast<int>(px / scale);
    y = static_cast<int>(py / scale);
}

float panelScaleFor(int workWidth, int workHeight, float requestedScale, int dpi) {
    // These floors keep fit at 1.2032 or more (640 * 0.94 / 500), even for an empty work area.
    const int w = std::max(workWidth, 640);
    const int h = std::max(workHeight, 480);
    const float fit = std::clamp(std::min(static_cast<float>(w) * 0.94f / 500.0f,
                                          static_cast<float>(h) * 0.9f / 326.0f),
                                 0.65f, 2.25f);
    float dpiScale = requestedScale;
    // The negated comparison also sends a NaN request to the DPI branch.
    if (!(requestedScale > 0.01f)) {
        dpiScale = static_cast<float>(dpi >= 72 && dpi <= 480 ? dpi : 96) / 96.0f;
        // A large monitor at the plain DPI still gets a panel that reads comfortably.
        if (w >= 1600 && dpiScale < 1.15f) {
            dpiScale = 1.15f;
        }
        // Rounds to steps of 0.05: DPI 110 gives 1.1458, times 20 is 22.9, so 23 steps or 1.15.
        dpiScale = std::round(dpiScale * 20.0f) * 0.05f;
        dpiScale = std::max(dpiScale, 1.0f);
    }
    return std::clamp(std::min(fit, dpiScale), 0.65f, 2.25f);
}

// Adding 0.5 rounds to the nearest pixel: at scale 1.15 the height is 374.9, which becomes 375
// where plain truncation would give 374.
int panelPixelWidth(float scale) { return static_cast<int>(scale * panelLogicalWidth + 0.5f); }
int panelPixelHeight(float scale) { return static_cast<int>(scale * panelLogicalHeight + 0.5f); }
int panelCornerEllipse(float scale) { return static_cast<int>(scale * 12.0f); }

PanelTexts panelTexts(const UpdateInfo& info, UpdateState state) {
    const bool available = state == UpdateState::UpdateAvailable;
    PanelTexts texts;
    texts.statusLine = info.productName + "  \xE2\x80\xA2  " + (available ? "New Update Ready" : "Up to Date");
    texts.statusColour = available ? 0xFFEAB308u : 0xFF2DB987u;
    texts.installedValue = "v" + info.installedVersion + "  (" + std::to_string(info.installedBuild) + ")";
    texts.manifestValue =
        "v" + (info.latestVersion.empty() ? info.installedVersion : info.latestVersion) + "  (" +
        std::to_string(info.latestBuild == 0 ? info.installedBuild : info.latestBuild) + ")";
    texts.notes = !info.releaseNotes.empty()
                      ? info.releaseNotes
                      : "Your installed binary matches the latest release manifest. Launch "
                        "VeloraUpdater.exe anytime to verify and synchronize all " +
                            std::to_string(suiteMembers::pluginCount) + " Velora Audio Suite plugins.";
    const std::string count = std::to_string(suiteMembers::pluginCount);
    texts.primaryLabel = available ? "SYNC & UPDATE ALL " + count : "VERIFY ALL " + count + " PLUGINS";
    return texts;
}

}  // namespace VeloraUpdateShield
