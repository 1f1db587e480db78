#pragma once

#include "editor/editor_session.h"
#include "editor/live_redraw.h"

// One frame of the console, the same on every window system: the static layer drawn once per
// size, the live parts that changed drawn again over it in the composition layer, which the
// window glue then puts on the screen.

// The frame of a window of that size in the session's composition layer, both layers made (or
// made again) for it first; false when a layer cannot be made. `compatible` is the device
// context the Windows layers are made for (unused elsewhere). `changed`, when given, receives
// the pixels that differ from the frame before (empty when none; the whole frame after new
// layers), so a window system that copies frames to the screen copies only those.
bool composeFrame(EditorSession& session, void* compatible, int width, int height,
                  PixelRect* changed = nullptr);

// The editor window's size in pixels at the editor's scale (864 x 544 in compact mode).
struct WindowSize {
    int width = 0;
    int height = 0;
};
WindowSize editorWindowSize(const EditorState& editor);
// Compact mode on or off: the editor's scale and the size the host reads back; the new window
// size, which the glue then gives its window and asks the host to fit.
WindowSize switchCompact(EditorSession& session, bool on);
