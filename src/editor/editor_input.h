#pragma once

#include <windows.h>

#include <cstdint>

#include "editor/editor_glue.h"

// The editor window's pointer and keyboard messages (WM_MOUSEMOVE, WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEWHEEL, WM_KEYDOWN, WM_CAPTURECHANGED), mapped to design units and
// handed to the gestures. A wheel turn away from the controls and a key the entry does not
// use go to the default procedure.
LRESULT handleEditorInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, EditorSession* session);
