// The console's window on X11: our own connection, a child window of the host's XID, the frames
// put on it, and the two threads that may drive it (see x11_editor.h).
#include "editor/x11/xlib.h"

#include <chrono>
#include <memory>

#include "editor/back_buffer.h"
#include "editor/editor_glue.h"
#include "editor/editor_timer.h"
#include "editor/frame_composition.h"
#include "editor/x11/x11_editor.h"
#include "editor/x11/x11_errors.h"
#include "shield/host_shield.h"
#include "testing/fault_points.h"

namespace {

constexpr std::uint64_t tickMs = 20;
// At most this many animation steps catch up after a late call; a longer pause is skipped.
constexpr std::uint64_t maxCatchUpSteps = 5;
// The fallback thread takes over when the host has not called effEditIdle for this long
// (Ardour calls it every 40 ms; a host that calls it never sees the thread draw).
constexpr std::uint64_t hostIdleGraceMs = 250;

constexpr long editorEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                                 ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                                 KeyReleaseMask | FocusChangeMask;

std::uint64_t monotonicMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

X11Editor* editorOf(const EditorSession& session) {
    return static_cast<X11Editor*>(session.window);
}

// XPutImage reads the layer's rows as they are: the screen must take 32-bit pixels of 24-bit
// true colour in the layer's order (red in bits 16..23), as every current X server does.
bool screenTakesLayerPixels(Display* display, Visual* visual, int depth) {
    if (depth != 24 || visual == nullptr || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF) {
        return false;
    }
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        found = found || (formats[i].depth == depth && formats[i].bits_per_pixel == 32);
    }
    if (formats != nullptr) {
        XFree(formats);
    }
    return found;
}

void processEvents(X11Editor& editor) {
    while (!editor.windowGone && XPending(editor.display) > 0) {
        XEvent event;
        XNextEvent(editor.display, &event);
        shielded(shieldComponent::editorWindow, [&] { handleEditorEvent(editor, event); });
    }
}

// The 20 ms steps that fell due since the last: meter ballistics, typing expiry, particles.
void animate(X11Editor& editor) {
    const std::uint64_t now = editorClockMs();
    if (editor.lastTickMs == 0 || now < editor.lastTickMs) {
        editor.lastTickMs = now;
    }
    std::uint64_t steps = (now - editor.lastTickMs) / tickMs;
    if (steps > maxCatchUpSteps) {
        steps = maxCatchUpSteps;
        editor.lastTickMs = now;
    } else {
        editor.lastTickMs += steps * tickMs;
    }
    EditorSession& session = editor.session;
    for (std::uint64_t i = 0; i < steps; ++i) {
        const ConsolePort::Readings meter = session.port.readings();
        const TickReadings readings{meter.peakLeft, meter.peakRight, meter.correlation,
                                    meter.sleeping, now};
        switch (tickEditor(session.state, readings)) {
            case TickResult::moving:
                session.port.animate();
                editor.frameWanted = true;
                break;
            case TickResult::finalFrame: editor.frameWanted = true; break;
            case TickResult::still: break;
        }
    }
}

void paintFrame(X11Editor& editor) {
    PixelRect changed{};
    if (!composeFrame(editor.session, nullptr, editor.width, editor.height, &changed)) {
        return;
    }
    editor.frameWanted =
        false;   // only once a whole frame was composed: after a fault, the next tick paints
    if (editor.wholeWanted) {
        changed = {0, 0, editor.width, editor.height};
        editor.wholeWanted = false;
    }
    putFrame(editor, changed.x0, changed.y0, changed.x1, changed.y1);
}

void fallbackLoop(X11Editor& editor) {
    std::unique_lock<std::mutex> wake(editor.wakeLock);
    while (!editor.stopping) {
        editor.wake.wait_for(wake, std::chrono::milliseconds(tickMs));
        if (editor.stopping || monotonicMs() - editor.lastHostIdleMs.load() < hostIdleGraceMs) {
            continue;
        }
        wake.unlock();
        {
            std::lock_guard<std::mutex> ui(editor.uiLock);
            runEditorTick(editor);
        }
        wake.lock();
    }
}

void stopFallback(X11Editor& editor) {
    {
        std::lock_guard<std::mutex> wake(editor.wakeLock);
        editor.stopping = true;
    }
    editor.wake.notify_all();
    if (editor.fallback.joinable()) {
        editor.fallback.join();
    }
}

// Everything of the window system the editor made, and the connection last.
void destroyEditor(std::unique_ptr<X11Editor> editor) {
    Display* display = editor->display;
    if (display == nullptr) {
        return;
    }
    closePresetPopup(*editor);
    // Learn whether the host's window (and ours with it) is gone already before destroying.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == editor->window) {
            editor->windowGone = true;
        }
    }
    if (editor->gc != nullptr) {
        XFreeGC(display, editor->gc);
    }
    if (editor->window != 0 && !editor->windowGone) {
        XDestroyWindow(display, editor->window);
    }
    if (editor->parent != 0) {
        XSelectInput(display, editor->parent, NoEventMask);
    }
    XSync(display, False);
    releaseDisplay(display);
    XCloseDisplay(display);
}

}   // namespace

std::uint64_t editorClockMs() { return monotonicMs() + clockShiftMs(); }

void runEditorTick(X11Editor& editor) {
    shielded(shieldComponent::editorWindow, [&] {
        processEvents(editor);
        if (editor.windowGone) {
            return;
        }
        animate(editor);
        if (editor.session.port.takeRepaintRequest()) {
            editor.frameWanted = true;
        }
        if (editor.frameWanted && editor.exposed) {
            paintFrame(editor);
        }
        XFlush(editor.display);
    });
}

void putFrame(X11Editor& editor, int x0, int y0, int x1, int y1) {
    BackBuffer& frame = editor.session.compositionLayer;
    if (frame.pixels == nullptr || x1 <= x0 || y1 <= y0) {
        return;
    }
    finishLayerDrawing(frame);
    XImage* image =
        XCreateImage(editor.display, editor.visual, static_cast<unsigned>(editor.depth), ZPixmap, 0,
                     reinterpret_cast<char*>(frame.pixels), static_cast<unsigned>(frame.width),
                     static_cast<unsigned>(frame.height), 32, frame.stride);
    if (image == nullptr) {
        return;
    }
    XPutImage(editor.display, editor.window, editor.gc, image, x0, y0, x0, y0,
              static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0));
    image->data = nullptr;   // the layer's pixels stay the layer's
    XDestroyImage(image);
}

void setCompactX11(X11Editor& editor, bool on) {
    const WindowSize size = switchCompact(editor.session, on);
    editor.width = size.width;
    editor.height = size.height;
    XResizeWindow(editor.display, editor.window, static_cast<unsigned>(size.width),
                  static_cast<unsigned>(size.height));
    editor.frameWanted = true;
    editor.wholeWanted = true;
    editor.session.port.askHostToResize(size.width, size.height);
}

bool openEditorWindow(EditorSession& session, void* parentWindow) {
    if (parentWindow == nullptr) {
        return false;
    }
    // A connection of our own: the host's may be busy on its thread whenever ours is not.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    adoptDisplay(display);
    auto editor = std::make_unique<X11Editor>(session);
    editor->display = display;
    editor->parent = static_cast<Window>(reinterpret_cast<std::uintptr_t>(parentWindow));

    const int screen = DefaultScreen(display);
    editor->visual = DefaultVisual(display, screen);
    editor->depth = DefaultDepth(display, screen);
    XWindowAttributes host{};
    const unsigned long errorsBefore = displayErrors(display);
    if (!screenTakesLayerPixels(display, editor->visual, editor->depth) ||
        XGetWindowAttributes(display, editor->parent, &host) == 0) {
        editor->parent = 0;
        destroyEditor(std::move(editor));
        return false;
    }
    session.hostWidth = host.width;
    session.hostHeight = host.height;

    const WindowSize size =
        editorWindowSize(session.state);   // a reopened editor keeps its compact size
    editor->width = size.width;
    editor->height = size.height;
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;   // every frame covers every pixel
    attributes.border_pixel = 0;
    attributes.colormap = DefaultColormap(display, screen);
    attributes.event_mask = editorEventMask;
    editor->window = XCreateWindow(
        display, editor->parent, 0, 0, static_cast<unsigned>(size.width),
        static_cast<unsigned>(size.height), 0, editor->depth, InputOutput, editor->visual,
        CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    // The host's resizes reach us as ConfigureNotify on its window (no XEmbed needed).
    XSelectInput(display, editor->parent, StructureNotifyMask);
    editor->gc = XCreateGC(display, editor->window, 0, nullptr);
    XStoreName(display, editor->window, "VevovuZezarod v3.1.0");
    XMapWindow(display, editor->window);
    XSync(display, False);
    if (displayErrors(display) != errorsBefore) {
        destroyEditor(std::move(editor));
        return false;
    }
    editor->lastHostIdleMs.store(monotonicMs());
    X11Editor* opened = editor.release();
    session.window = opened;
    session.port.windowChanged(opened);
    opened->fallback = std::thread(fallbackLoop, std::ref(*opened));
    session.timerRunning = true;
    return true;
}

void closeEditorWindow(EditorSession& session) {
    std::unique_ptr<X11Editor> editor(editorOf(session));
    if (!editor) {
        return;
    }
    stopFallback(*editor);
    session.timerRunning = false;
    session.window = nullptr;
    session.port.windowChanged(nullptr);
    destroyEditor(std::move(editor));
}

void releaseEditorResources(EditorSession& session) {
    session.knobCache.clear();
    session.liveMemo.valid = false;
    freeBackBuffer(session.compositionLayer);
    freeBackBuffer(session.staticLayer);
}

// The frame loop takes the editor state's repaint request at its next tick.
void repaintEditorWindow(void*) {}

void idleEditorWindow(EditorSession& session) {
    if (X11Editor* editor = editorOf(session)) {
        editor->lastHostIdleMs.store(monotonicMs());
        std::lock_guard<std::mutex> ui(editor->uiLock);
        runEditorTick(*editor);
    }
}
