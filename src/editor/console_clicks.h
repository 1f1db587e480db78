#pragma once

#include <windows.h>

struct WidenerPlugin;

// The header buttons whose work belongs to other parts of the suite: the feedback capture
// and the update request. Each click calls one of these, with the editor's window.
void onFeedbackClicked(WidenerPlugin& plugin, HWND editorWindow);
void onUpdateBadgeClicked(WidenerPlugin& plugin, HWND editorWindow);
void onUpdateBannerClicked(WidenerPlugin& plugin, HWND editorWindow);
