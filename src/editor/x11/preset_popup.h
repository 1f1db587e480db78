#pragma once

#include "editor/x11/xlib.h"

#include <cstdint>

#include "editor/editor_state.h"

struct X11Editor;

// The preset name's menu on X11: the 32 factory programs in a window of our own
// (override-redirect, so no window manager frames or moves it) just under the name button,
// the current one marked, drawn through the canvas. It does not hold the thread that opened it:
// a click on an item changes the program, a click anywhere else or Escape closes it.
struct PresetPopup {
    Window window = 0;
    BackBuffer layer;
    int width = 0;
    int height = 0;
    float scale = 1.0f;
    std::int32_t current = -1;
    std::int32_t hover = -1;
    bool grabbed = false;   // the pointer is ours while it shows, so a click elsewhere closes it

    bool showing() const { return window != 0; }
};

// Shows the menu under the name button (closing one that shows).
void showPresetPopup(X11Editor& editor, std::int32_t currentProgram);
// Closes the menu and frees its window, its layer and the pointer.
void closePresetPopup(X11Editor& editor);
// An event while the menu shows: true when the menu took it (its own window's, and any press
// or key that closes it).
bool handlePopupEvent(X11Editor& editor, const XEvent& event);

// The item under a point of the menu window, or -1.
std::int32_t presetPopupItemAt(const PresetPopup& popup, int x, int y);
