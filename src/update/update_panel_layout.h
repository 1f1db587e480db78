#pragma once

#include <cstdint>
#include <string>

#include "update/update_client.h"

// The update panel's geometry, texts and scale, apart from the window that shows them. All
// positions are in the panel's logical space of 500 x 326 units; the window scales them.
namespace VeloraUpdateShield {

constexpr int panelLogicalWidth = 500;
constexpr int panelLogicalHeight = 326;

// What the pointer is over: the panel's hover index.
constexpr int panelHoverNone = -1;
constexpr int panelHoverPrimary = 0;
constexpr int panelHoverPortal = 1;
constexpr int panelHoverClose = 2;
constexpr int panelHoverCloseBox = 3;

// The hover index at a logical point (hit areas inclusive; the close box first).
int panelHoverAt(int x, int y);
// True where a press drags the panel: the header (y up to 43) outside the close box.
bool panelDragsAt(int x, int y);
// The choice a press at a logical point makes (update_choice.h), or 0 for none.
int panelChoiceAt(int x, int y);
// A pointer position in pixels, as a window message carries it (two unsigned 16-bit halves,
// x low), in logical units: each half divided by the scale and truncated.
void panelLogicalPoint(std::uint32_t packedPixels, float scale, int& x, int& y);

// The scale from the monitor's work area and its DPI (0 when the system told none): the panel
// fits the work area and follows the DPI, never below 1 x DPI-free and within 0.65 ... 2.25.
// A requested scale above 0.01 stands for the DPI's.
float panelScaleFor(int workWidth, int workHeight, float requestedScale, int dpi);
// The window's size in pixels and its corner ellipse, at a scale.
int panelPixelWidth(float scale);
int panelPixelHeight(float scale);
int panelCornerEllipse(float scale);

// The texts and the status colour the panel shows (narrow, UTF-8).
struct PanelTexts {
    std::string statusLine;      // product name, a bullet, the status words
    std::uint32_t statusColour;  // ARGB
    std::string installedValue;  // "v3.1.0  (20261216)"
    std::string manifestValue;   // the latest release, or the installed one before any
    std::string notes;           // the release notes, or the up-to-date explanation
    std::string primaryLabel;    // "SYNC & UPDATE ALL 15" or "VERIFY ALL 15 PLUGINS"
};
PanelTexts panelTexts(const UpdateInfo& info, UpdateState state);

}  // namespace VeloraUpdateShield
