#pragma once

#include <cstdint>

struct WidenerPlugin;

// What the instance and its entry points ask of the editor. The Windows build has the editor
// (src/editor); elsewhere these answer as for an effect without one (editor_absent.cpp).

// The drawing library for one instance: started at construction, stopped at teardown with
// the token (0 when it could not start).
std::uintptr_t startDrawing();
void stopDrawing(std::uintptr_t token);

// effEditOpen: the editor window as a child of the host's window; 1 when it exists, else 0.
std::intptr_t openEditor(WidenerPlugin& plugin, void* parentWindow);
// effEditClose and teardown: destroys the window when open.
void closeEditor(WidenerPlugin& plugin);
// Frees the knob bodies and both drawing layers; safe to call twice.
void releaseEditorResources(WidenerPlugin& plugin);
// effEditKeyDown: a key the host forwards (its character and VST virtual key) for the
// editor's typed value entry while the editor is open; true when the entry took it.
bool takeHostKey(WidenerPlugin& plugin, std::int32_t character, std::intptr_t vstKey);
// Asks an open editor to repaint its whole window (no erase). Any thread.
void invalidateEditor(WidenerPlugin& plugin);
