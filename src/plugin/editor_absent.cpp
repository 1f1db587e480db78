// Where the build has no editor (Linux): no editor host, so nothing opens and nothing is drawn.
#include "plugin/editor_link.h"

std::unique_ptr<EditorLink> makeEditorHost(WidenerPlugin&) { return nullptr; }
