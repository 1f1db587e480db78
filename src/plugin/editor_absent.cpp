// An instance without an editor host, for builds of the instance core alone (the chunk
// fuzzer): nothing opens and nothing is drawn, and the instance answers as without an editor.
#include "plugin/editor_link.h"

std::unique_ptr<EditorLink> makeEditorHost(WidenerPlugin&) { return nullptr; }
