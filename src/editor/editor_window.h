#pragma once

#include <windows.h>

#include <cstdint>

#include "editor/editor_glue.h"

// The editor's child window: class, creation and destruction, message routing, the timer,
// compact mode and the frame painting into the two layers. The window's user data is its
// session.
LRESULT CALLBACK editorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT handleEditorMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, EditorSession* session);
void paintEditor(HWND window, HDC target, const RECT& dirty, EditorSession& session);
void setCompact(EditorSession& session, bool on);
