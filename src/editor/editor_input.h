#pragma once

#include <windows.h>

#include <cstdint>

#include "editor/editor_session.h"

// The editor window's pointer and keyboard messages (WM_MOUSEMOVE, WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEWHEEL, WM_KEYDOWN, WM_CAPTURECHANGED), mapped to design units and
// handed to the gestures. A wheel turn away from the controls and a key the entry does not
// use go to the default procedure.
LRESULT handleEditorInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, EditorSession* session);

// effEditKeyDown: a key the host forwards (its character and VST virtual key) for the typed
// value entry while the session's window shows; true when the entry took it.
bool takeHostKey(EditorSession& session, std::int32_t character, std::intptr_t vstKey);

// The tick count the editor's typing expiry reads (the test build can move it on).
std::uint64_t editorClockMs();
