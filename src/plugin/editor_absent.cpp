// The editor's side of the instance where the build has no editor (Linux): nothing opens,
// nothing is drawn.
#include "plugin/editor_link.h"

std::uintptr_t startDrawing() { return 0; }
void stopDrawing(std::uintptr_t) {}
std::intptr_t openEditor(WidenerPlugin&, void*) { return 0; }
void closeEditor(WidenerPlugin&) {}
void releaseEditorResources(WidenerPlugin&) {}
bool takeHostKey(WidenerPlugin&, std::int32_t, std::intptr_t) { return false; }
void invalidateEditor(WidenerPlugin&) {}
