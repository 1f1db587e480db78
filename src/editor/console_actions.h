#pragma once

#include <cstdint>

#include "editor/console_operations.h"

// What the console's gestures do to the instance and to the window system: the plug-in's
// operations (parameters, programs, slots, session vault, shield) and the window services a
// gesture needs (capture, focus, repaint, the preset menu, the host's frame). The editor
// window implements it over the instance and its window; the native tests over a record.
class ConsoleActions : public ConsoleOperations {
public:
    // The header's compact button (the host is asked to resize).
    virtual void setCompact(bool on) = 0;
    // The FEEDBACK button, the update badge and the update banner.
    virtual void feedbackClicked() = 0;
    virtual void updateBadgeClicked() = 0;
    virtual void updateBannerClicked() = 0;

    // The window system.
    virtual bool shiftHeld() const = 0;
    virtual std::uint64_t nowMs() const = 0;
    virtual void focus() = 0;
    virtual void capturePointer() = 0;
    virtual void releasePointer() = 0;
    virtual void repaint() = 0;
    // Hides the host's frame (or what holds the editor) without repainting.
    virtual void hideHostFrame() = 0;
    // Shows the preset menu with the current program checked: the chosen program, or -1.
    virtual std::int32_t choosePreset() = 0;
};
