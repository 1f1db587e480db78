#pragma once

#include "editor/x11/xlib.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "editor/double_click.h"
#include "editor/editor_session.h"
#include "editor/x11/preset_popup.h"

// The X11 side of one open editor: our own connection to the server, the console's child
// window in the host's window, and who drives its frames.
//
// Frames and events run on the host's GUI thread, inside effEditIdle, whenever the host calls
// it (every host that passes an XID does, Ardour every 40 ms): so what the console sends the
// host (automation, size requests) comes on the thread the host expects it on. A host that
// never calls it still sees the console animate: a thread of ours takes over while no idle call
// has come for a while, and gives the work back as soon as one comes. One lock keeps the two
// from ever running the console at the same time; neither touches the audio path.
struct X11Editor {
    explicit X11Editor(EditorSession& owner) : session(owner) {}
    X11Editor(const X11Editor&) = delete;
    X11Editor& operator=(const X11Editor&) = delete;

    EditorSession& session;
    Display* display = nullptr;
    Window parent = 0;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    int width = 0;
    int height = 0;
    bool windowGone = false;   // the host destroyed its window, and ours with it
    bool exposed = false;      // the server has shown the window once
    bool frameWanted = true;   // the next tick composes a frame
    bool wholeWanted = true;   // and puts all of it on the screen (after Expose, a resize)
    std::uint64_t lastTickMs = 0;
    DoubleClick clicks;
    PresetPopup popup;

    // The host's GUI thread and the fallback thread take turns through this lock.
    std::mutex uiLock;
    // The fallback thread: woken to stop, otherwise every tick.
    std::thread fallback;
    std::mutex wakeLock;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<std::uint64_t> lastHostIdleMs{0};
};

// One tick under the lock: the window's events, the 20 ms animation steps that fell due and
// the frame when something changed.
void runEditorTick(X11Editor& editor);
// One event on our connection (the editor window's, the host window's or the popup's).
void handleEditorEvent(X11Editor& editor, XEvent& event);
// Compact mode on or off: our window's size, the size the host reads, and the host's request.
void setCompactX11(X11Editor& editor, bool on);
// Puts the composed frame's pixels [x0, x1) x [y0, y1) on the editor window.
void putFrame(X11Editor& editor, int x0, int y0, int x1, int y1);
