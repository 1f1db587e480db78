#pragma once

#include <cstdint>
#include <memory>

#include "vst2/vst2_abi.h"

struct WidenerPlugin;

// What the instance core and its entry points ask of the instance's editor host: the window
// the host opens and closes, the size it reads, the keys it forwards and the repaint after a
// change, and the host's idle calls. The editor host (editor_host.h) implements it; an instance
// without one (it could not be made) answers as an effect without an editor.
class EditorLink {
public:
    virtual ~EditorLink() = default;

    // effEditOpen: the editor window as a child of the host's window; 1 when it exists, else 0.
    virtual std::intptr_t open(void* parentWindow) = 0;
    // effEditClose: destroys the window when open and frees what the open editor held.
    virtual void close() = 0;
    // effEditGetRect: the editor's size in the host's terms.
    virtual vst2::ERect* editorRect() = 0;
    // effEditKeyDown: a key the host forwards (its character and VST virtual key) for the
    // editor's typed value entry while the editor is open; true when the entry took it.
    virtual bool takeHostKey(std::int32_t character, std::intptr_t vstKey, std::int32_t modifiers) = 0;
    // Asks an open editor to repaint its whole window (no erase). Any thread.
    virtual void invalidate() = 0;
    // effEditIdle: the host's regular call on its GUI thread while the editor is open.
    virtual void idle() = 0;
};

// The editor host of an instance, made by the entry point.
std::unique_ptr<EditorLink> makeEditorHost(WidenerPlugin& plugin);

// The core's calls, each answered as without an editor when the instance has no host.
std::intptr_t openEditor(WidenerPlugin& plugin, void* parentWindow);
void closeEditor(WidenerPlugin& plugin);
bool takeHostKey(WidenerPlugin& plugin, std::int32_t character, std::intptr_t vstKey, std::int32_t modifiers);
void invalidateEditor(WidenerPlugin& plugin);
void idleEditor(WidenerPlugin& plugin);
