#pragma once

#include "testing/fault_points.h"
#include "update/update_client.h"

// The instance's side of the test module (VZ_FAULT_INJECTION): what it tells a test about an
// instance's editor, and the update request it adjusts. In the shipped module every hook is
// empty and leaves no symbol.

// What the test module tells a test about an instance's editor (vzFaultInjectionEditorProbe),
// and the editor values a test may set (vzFaultInjectionSetEditorValue).
struct EditorProbe {
    int windowOpen;
    int timerRunning;
    int layers;        // drawing layers that hold a bitmap (0..2)
    int knobBodies;    // entries of the knob cache
    unsigned paintCount;
    int wasAnimating;
    int compact;
    float scale;
    float meterLevelLeft;
    float meterLevelRight;
    float correlationDisplay;
    int dragTarget;
    int linkWidths;
    int entryTarget;
    char entryText[16];   // the typed text (ASCII), terminated
    int headerButtonHover;
    int knobHover;
    int hostWidth;     // the host's window as the X11 editor last saw it (0 elsewhere)
    int hostHeight;
};
// updateAvailable: non-zero as if the update check had found a newer release, zero as before
// any check.
enum class EditorValue : int { linkWidths, correlationDisplay, meterLevelLeft, meterLevelRight, dragTarget, updateAvailable };
constexpr std::int32_t updateStateFor(float updateAvailable) {
    return static_cast<std::int32_t>(updateAvailable != 0.0f ? VeloraUpdateShield::UpdateState::UpdateAvailable
                                                             : VeloraUpdateShield::UpdateState::Idle);
}

namespace VeloraUpdateShield {
struct UpdateFlow;
}
#ifdef VZ_FAULT_INJECTION
// The update request of the test module: the updater publisher a test names, and web pages
// recorded for the test instead of opened in a browser.
void adjustUpdateFlow(VeloraUpdateShield::UpdateFlow& flow);
#else
inline void adjustUpdateFlow(VeloraUpdateShield::UpdateFlow&) {}
#endif
