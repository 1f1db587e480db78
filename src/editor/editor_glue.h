#pragma once

#include <cstdint>

#include "editor/editor_session.h"

// What the editor host asks of the window system's glue: the console's window for a session,
// made as a child of the host's window and destroyed again, the host's idle calls, the keys
// it forwards and the repaint requests. Win32: editor_window.cpp and editor_input.cpp;
// X11: x11/.

// The editor window for the session as a child of the host's window (an HWND, or an X11
// window id); false when it cannot be made.
bool openEditorWindow(EditorSession& session, void* parentWindow);
// Destroys the session's window when it has one, with everything of the window system the
// window held.
void closeEditorWindow(EditorSession& session);
// Frees the knob bodies and both drawing layers; safe to call twice.
void releaseEditorResources(EditorSession& session);
// Asks the window to repaint whole (no erase) when it still exists. Any thread.
void repaintEditorWindow(void* window);
// effEditIdle: the host's regular call on its GUI thread while the editor is open.
void idleEditorWindow(EditorSession& session);
// effEditKeyDown: a key the host forwards (its character and VST virtual key) for the typed
// value entry while the session's window shows; true when the entry took it.
bool takeHostKey(EditorSession& session, std::int32_t character, std::intptr_t vstKey, std::int32_t modifiers);

// The tick count the editor's typing expiry reads (the test build can move it on).
std::uint64_t editorClockMs();
