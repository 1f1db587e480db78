#pragma once

#include <cstdint>

#include "editor/console_port.h"
#include "editor/editor_state.h"

// One open editor: made when the host opens the editor and dropped when it is closed again,
// so a closed editor holds no window, layer or knob body. It works on the state the instance
// keeps for its editor and reaches the instance only through the port.
struct EditorSession {
    EditorSession(EditorState& kept, ConsolePort& instance) : state(kept), port(instance) {}
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    EditorState& state;
    ConsolePort& port;
    void* window = nullptr;   // the editor's window (an HWND; on X11 its glue), null while there is none
    BackBuffer compositionLayer;
    BackBuffer staticLayer;
    KnobCache knobCache;
    LiveLayerMemo liveMemo;
    // Whether the frames' timer runs (Windows: timer 1 between WM_CREATE and WM_DESTROY; X11:
    // the fallback thread between open and close), and how many frames were
    // composed: what a test build reads to see that a closed editor holds nothing.
    bool timerRunning = false;
    std::uint32_t paintCount = 0;
    // The host's window size as its last ConfigureNotify gave it (X11; 0 elsewhere).
    std::int32_t hostWidth = 0;
    std::int32_t hostHeight = 0;
};

// What one frame shows: the instance's view with the editor's own state.
inline ConsoleView sessionView(const EditorSession& session) {
    ConsoleView view = session.port.view();
    view.editor = &session.state;
    return view;
}
