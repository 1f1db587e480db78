#pragma once

#include <windows.h>

struct WidenerPlugin;

// The editor's child window: class, creation and destruction, message routing, the timer,
// compact mode and the frame painting into the two layers.
LRESULT CALLBACK editorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT handleEditorMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, WidenerPlugin* plugin);
void paintEditor(HWND window, HDC target, const RECT& dirty, WidenerPlugin& plugin);
// The frame of a client area of that size in compositionLayer, both layers made (or made
// again) for it first; false when a layer cannot be made.
bool composeFrame(WidenerPlugin& plugin, HDC compatible, int width, int height);
void setCompact(WidenerPlugin& plugin, bool on);
