#pragma once

#include <memory>

#include "editor/editor_glue.h"
#include "editor/frame_composition.h"
#include "plugin/editor_host.h"
#include "plugin/widener_plugin.h"

// An instance with its editor host and an editor session as an open editor has them, without a
// window: the frames are composed on the window system's own layers (DIB sections, cairo image
// surfaces) by the code an open editor paints with.
struct HeadlessEditor {
    HeadlessEditor()
        : plugin(std::make_unique<WidenerPlugin>()), host(*plugin), session(host.state, host) {}
    ~HeadlessEditor() { releaseEditorResources(session); }
    HeadlessEditor(const HeadlessEditor&) = delete;
    HeadlessEditor& operator=(const HeadlessEditor&) = delete;

    // One frame of a window of that size, the layers made compatible with the screen; false
    // when they cannot be made.
    bool composeAt(int width, int height) { return composeFrame(session, nullptr, width, height); }

    std::unique_ptr<WidenerPlugin> plugin;
    EditorHost host;
    EditorSession session;
};
