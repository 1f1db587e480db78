#pragma once

#include <windows.h>

#include <cstdint>

#include "editor/editor_session.h"

// The editor's child window: class, creation and destruction, message routing, the timer,
// compact mode and the frame painting into the two layers. The window's user data is its
// session.
LRESULT CALLBACK editorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT handleEditorMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, EditorSession* session);
void paintEditor(HWND window, HDC target, const RECT& dirty, EditorSession& session);
// The frame of a client area of that size in compositionLayer, both layers made (or made
// again) for it first; false when a layer cannot be made.
bool composeFrame(EditorSession& session, HDC compatible, int width, int height);
void setCompact(EditorSession& session, bool on);

// The editor window for the session as a child of the host's window; false when it cannot
// be made.
bool openEditorWindow(EditorSession& session, void* parentWindow);
// Destroys the session's window when it has one.
void closeEditorWindow(EditorSession& session);
// Frees the knob bodies and both drawing layers; safe to call twice.
void releaseEditorResources(EditorSession& session);
// Asks the window to repaint whole (no erase) when it still exists. Any thread.
void repaintEditorWindow(void* window);
