// vevovu-host on Linux: the frame is a top-level X11 window on the tool's own Display
// connection and the editor is opened into it as Linux VST 2 hosts open one: effEditOpen with
// the frame's window id in ptr and our Display* in value, then effEditGetRect and a resize of
// the frame, and effEditIdle every 20 ms from this thread, which also reads the frame's
// events. It runs until the frame is closed (WM_DELETE_WINDOW) or saves a screenshot and
// quits. What both platforms' hosts share lives in host_options.* and host_session.*.
//
//   vevovu-host [--plugin SO] [--preset NAME|NUMBER] [--compact] [--silent] [--print-state]
//               [--screenshot FILE.png [--after-ms N]] [--app-data FOLDER] [INPUT.wav]
//
// --app-data points XDG_CONFIG_HOME at FOLDER for the host and the plug-in. There is no
// --update-panel: the Linux console has no update panel. --print-state writes the editor's
// top-left corner in root window pixels once it shows ("editor-origin X Y") and every
// parameter as getParameter reads it when the frame closes ("parameter INDEX NAME VALUE").
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "host_options.h"
#include "host_session.h"
#include "x11_capture.h"

namespace {

constexpr HostFeatures linuxHost{false, "SO", "XDG_CONFIG_HOME"};
// Ardour idles its editors every 40 ms; the console animates at 50 frames a second, so a
// host that asks every 20 ms sees every frame.
constexpr auto idlePeriod = std::chrono::milliseconds(20);
// Before the editor answers effEditGetRect the frame has the size a Windows frame starts at.
constexpr int firstWidth = 400;
constexpr int firstHeight = 300;

using Clock = std::chrono::steady_clock;

Display* display = nullptr;
Window frame = 0;

// A frame the user cannot resize: the editor decides its size.
void fixFrameSize(int width, int height) {
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) {
        return;
    }
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, frame, hints);
    XFree(hints);
}

// audioMasterSizeWindow, and the answer to effEditGetRect once the editor is open. The
// plug-in may ask from a thread of its own: Xlib was made thread-safe before anything else.
void fitFrame(int width, int height) {
    if (display == nullptr || frame == 0) {
        return;
    }
    fixFrameSize(width, height);
    XResizeWindow(display, frame, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display);
}

// Errors of a request are reported, not fatal: Xlib's own handler would end the process for
// a plug-in's stray request on its connection (the handler is the process's).
int reportXError(Display* on, XErrorEvent* error) {
    char text[160] = {};
    XGetErrorText(on, error->error_code, text, sizeof text);
    std::fprintf(stderr, "vevovu-host: X error: %s (request %d)\n", text, error->request_code);
    return 0;
}

void waitForMap() {
    XEvent event;
    do {
        XWindowEvent(display, frame, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
}

// The editor's window: the child the plug-in made in the frame (the last one when it made
// several, the one on top); 0 when there is none.
Window editorWindow() {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, frame, &root, &parent, &children, &count) == 0) {
        return 0;
    }
    const Window editor = count > 0 ? children[count - 1] : 0;
    if (children != nullptr) {
        XFree(children);
    }
    return editor;
}

// A press and release of the left button, sent to the window as the server would send them
// under the pointer.
void click(Window window, int x, int y) {
    Window root = DefaultRootWindow(display);
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, x, y, &rootX, &rootY, &child);
    for (const int type : {ButtonPress, ButtonRelease}) {
        XEvent event{};
        XButtonEvent& b = event.xbutton;
        b.type = type;
        b.display = display;
        b.window = window;
        b.root = root;
        b.subwindow = 0;
        b.time = CurrentTime;
        b.x = x;
        b.y = y;
        b.x_root = rootX;
        b.y_root = rootY;
        b.state = type == ButtonRelease ? Button1Mask : 0;
        b.button = Button1;
        b.same_screen = True;
        XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &event);
    }
    XFlush(display);
}

// Reads the frame's events; false once it has been closed.
bool handleEvents(Atom deleteWindow) {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage &&
            static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            return false;
        }
        if (event.type == DestroyNotify && event.xdestroywindow.window == frame) {
            frame = 0;
            return false;
        }
    }
    return true;
}

// Waits for the frame's next event or the given time, whichever comes first.
void waitUntil(Clock::time_point when) {
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(std::clamp<long long>(wait, 0, 1000)));
}

}   // namespace

int main(int argc, char** argv) {
    HostOptions o;
    if (!parseHostOptions(argc, argv, linuxHost, o)) {
        std::fputs(hostUsage(linuxHost).c_str(), stderr);
        return 2;
    }
    // Before any other Xlib call in the process: the plug-in's connection may be used from
    // its own threads.
    XInitThreads();
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "vevovu-host: cannot open the X display \"%s\"\n",
                     XDisplayName(nullptr));
        return 1;
    }
    XSetErrorHandler(reportXError);
    HostSession session;
    if (!session.open(o, linuxHost, fitFrame)) {
        XCloseDisplay(display);
        return 1;
    }

    // As a Linux host: a top-level window on our own connection, mapped and known to the
    // server before the editor is opened into it.
    int width = firstWidth;
    int height = firstHeight;
    session.editorSize(width, height);
    const int screen = DefaultScreen(display);
    frame = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, frame, "vevovu-host");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, frame, &deleteWindow, 1);
    XSelectInput(display, frame, StructureNotifyMask);
    fixFrameSize(width, height);
    XMapRaised(display, frame);
    waitForMap();

    int status = 0;
    if (!session.openEditor(reinterpret_cast<void*>(frame),
                            reinterpret_cast<std::intptr_t>(display))) {
        status = 1;
    } else {
        if (session.editorSize(width, height)) {
            fitFrame(width, height);
        }
        session.dispatch(vst2::effEditIdle);
        XSync(display, False);
        const Window editor = editorWindow();
        if (o.compact && editor != 0) {
            // The header's compact button, clicked as a user clicks it.
            click(editor, compactButtonX, compactButtonY);
            session.dispatch(vst2::effEditIdle);
            XSync(display, False);
        }
        if (o.printState) {
            int x = 0;
            int y = 0;
            Window child = 0;
            XTranslateCoordinates(display, editor != 0 ? editor : frame, DefaultRootWindow(display),
                                  0, 0, &x, &y, &child);
            std::printf("editor-origin %d %d\n", x, y);
            std::fflush(stdout);
        }

        session.startAudio(o.silent);
        const auto started = Clock::now();
        const auto shotAt = started + std::chrono::milliseconds(std::max(o.afterMs, 1));
        auto nextIdle = started + idlePeriod;
        while (handleEvents(deleteWindow)) {
            const auto now = Clock::now();
            if (now >= nextIdle) {
                session.dispatch(vst2::effEditIdle);
                // A late tick does not make up the ones it missed.
                nextIdle = std::max(nextIdle + idlePeriod, now);
            }
            if (!o.screenshot.empty() && now >= shotAt) {
                XSync(display, False);
                WindowPicture picture;
                if (!saveWindowPng(display, frame, o.screenshot, picture)) {
                    std::fprintf(stderr, "vevovu-host: could not save %s\n", o.screenshot.c_str());
                    status = 1;
                } else {
                    std::printf("%s: %d x %d\n", o.screenshot.c_str(), picture.width,
                                picture.height);
                }
                break;
            }
            waitUntil(o.screenshot.empty() ? nextIdle : std::min(nextIdle, shotAt));
        }
        session.stopAudioThread();
        if (o.printState) {
            session.printParameters();
        }
    }
    // The editor goes first, while its parent still exists, as a host closes it.
    session.close();
    if (frame != 0) {
        XDestroyWindow(display, frame);
    }
    XCloseDisplay(display);
    return status;
}
