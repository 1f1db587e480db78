#pragma once

// The panel's window-system side, for the flow and for tests (Windows only).
#include <windows.h>

namespace VeloraUpdateShield {

// The work area of the monitor nearest to the window, or of the one under the pointer when the
// window is null or gone; the screen (1920 x 1080 when it reports nothing) without a monitor.
RECT monitorWorkArea(HWND window);
// The DPI the system tells for the window (GetDpiForWindow, GetDpiForSystem, the device
// context), or 0 when none lies in 72 ... 480.
int windowDpi(HWND window);
// The panel's scale for a window (requested 0: from its monitor and DPI).
float computePanelScale(HWND window, float requestedScale);

}  // namespace VeloraUpdateShield
