/*
 * Drives a plug-in editor inside a real X11 window and reads back what it draws. HostWindow owns
 * the display connection and the parent window, and OpenX11Editor opens the effect's editor in
 * that window and advances it with idle calls. Synthetic pointer and key input goes through XTest
 * on the host's connection, so the editor receives it from the server as it would a user's. Tests
 * open the editor, wait with firstFrame or settle, send input, then read pixels, the probe or the
 * list of popups.
 */
#include "x11_host.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace x11test {

namespace {

// Returns once the server has processed every request sent so far; False keeps events already
// queued instead of discarding them.
void sync(const HostWindow& host) { XSync(host.display, False); }

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}   // namespace

// Lists this process's tasks and leaves out those whose name starts with "[pango]". A task whose
// name can't be read yields an empty string and is counted.
int threadCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name.rfind("[pango]", 0) == 0 ? 0 : 1;
    }
    return count;
}

// Polls for up to 400 rounds of 5 ms, about two seconds of sleeping, and stops early once the
// count is low enough. On timeout it returns the last count, still above most, so the caller must
// compare the result.
int countSettledAtMost(const std::function<int()>& count, int most) {
    int now = count();
    for (int round = 0; round < 400 && now > most; ++round) {
        pause(5);
        now = count();
    }
    return now;
}

std::filesystem::path Picture::save(const std::string& name) const {
    const std::filesystem::path folder = std::filesystem::current_path() / "x11-pictures";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    // The surface borrows the pixels of argb, so it must be destroyed before they go away. The
    // const_cast only satisfies cairo's signature, as writing a PNG just reads. Rows are packed
    // without padding: a width of 1080 gives a stride of 4320 bytes.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(argb.data())),
        CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    return file;
}

HostWindow::HostWindow(int width, int height) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x202020;
    // StructureNotifyMask must be selected before the window is mapped, or the wait below would
    // never see its MapNotify.
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    window = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XMapWindow(display, window);
    // A host waits until the server shows its window before it opens the editor in it.
    for (XEvent event;
         XWindowEvent(display, window, StructureNotifyMask, &event), event.type != MapNotify;) {
    }
}

HostWindow::~HostWindow() {
    if (display != nullptr) {
        if (window != 0) {
            XDestroyWindow(display, window);
        }
        XCloseDisplay(display);
    }
}

std::vector<Window> HostWindow::children() const {
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    // With no children the list is null and the count 0, which assigns an empty range. Xlib
    // allocates the list, so it has to go back through XFree.
    if (XQueryTree(display, window, &root, &parent, &list, &count) != 0) {
        found.assign(list, list + count);
        if (list != nullptr) {
            XFree(list);
        }
    }
    return found;
}

Picture HostWindow::picture() const { return pictureOf(display, window); }

// Copies the window's current content from the server, at the size the server reports. The window
// has to be viewable for XGetImage; a null image gives back an empty Picture.
Picture pictureOf(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    Picture p;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return p;
    }
    p.width = image->width;
    p.height = image->height;
    p.argb.resize(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Pixels are stored row by row: at width 1080, x 5 and y 2 land at index 2165. The top
            // byte is forced to opaque, so comparing two pictures depends on colour alone.
            p.argb[static_cast<std::size_t>(y) * p.width + x] =
                0xFF000000u | static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return p;
}

OpenX11Editor::OpenX11Editor() : fx(editortest::Hooks::get().entry), host(1080, 680) {
    if (host.display == nullptr) {
        return;
    }
    // As Linux hosts call it: the window's id in ptr, the host's Display* in value.
    const std::intptr_t opened =
        fx.dispatch(vst2::effEditOpen, 0, reinterpret_cast<std::intptr_t>(host.display),
                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(host.window)));
    if (opened == 1) {
        // The editor is expected to create exactly one child in the host window; with none or
        // several, editor is 0.
        const std::vector<Window> children = host.children();
        editor = children.size() == 1 ? children[0] : 0;
    }
}

// The close call runs in the destructor body, before the members are destroyed, so the host's
// window and display still exist while the editor shuts down.
OpenX11Editor::~OpenX11Editor() { fx.dispatch(vst2::effEditClose); }

EditorProbe OpenX11Editor::probe() const {
    EditorProbe p{};
    editortest::Hooks::get().probe(fx.effect, &p);
    return p;
}

void OpenX11Editor::idle(int times) const {
    for (int i = 0; i < times; ++i) {
        fx.dispatch(vst2::effEditIdle);
        pause(20);
    }
}

void OpenX11Editor::settle() const {
    // The audio asleep, until a few idle calls in a row compose nothing new (bounded).
    silence();
    unsigned last = probe().paintCount;
    for (int quiet = 0, round = 0; quiet < 4 && round < 200; ++round) {
        XSync(host.display, False);
        idle();
        const unsigned now = probe().paintCount;
        // Only four unchanged rounds in a row, after at least one paint, end the loop. Starting
        // from 3, readings of 5, 5, 5, 5, 5 reset quiet once and then raise it to 4.
        quiet = now == last && now > 0 ? quiet + 1 : 0;
        last = now;
    }
    XSync(host.display, False);
}

// Sleeps only 1 ms between idle calls, so it returns sooner after the first paint than idle would.
// It gives up silently after 500 rounds.
void OpenX11Editor::firstFrame() const {
    for (int round = 0; round < 500 && probe().paintCount == 0; ++round) {
        XSync(host.display, False);
        fx.dispatch(vst2::effEditIdle);
        if (probe().paintCount == 0) {
            pause(1);
        }
    }
    XSync(host.display, False);
}

// Feeds 60 blocks of 256 zero samples, 15360 per channel, through the effect.
void OpenX11Editor::silence() const {
    std::vector<float> l(256, 0.0f), r(256, 0.0f), ol(256), orr(256);
    for (int i = 0; i < 60; ++i) {
        fx.processStereo(l, r, ol, orr);
    }
}

Picture OpenX11Editor::picture() const { return host.picture(); }

void pointerTo(const HostWindow& host, Window window, int x, int y) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest takes motion in root coordinates, so the window-relative point is translated first.
    XTranslateCoordinates(host.display, window, DefaultRootWindow(host.display), x, y, &rootX,
                          &rootY, &child);
    XTestFakeMotionEvent(host.display, DefaultScreen(host.display), rootX, rootY, CurrentTime);
    sync(host);
}

// Acts wherever the pointer currently is, so call pointerTo first. Press and release are separate
// calls, which lets a test move the pointer between them to drag.
void button(const HostWindow& host, unsigned which, bool down) {
    XTestFakeButtonEvent(host.display, which, down ? True : False, CurrentTime);
    sync(host);
}

void click(const HostWindow& host, Window window, int x, int y) {
    pointerTo(host, window, x, y);
    button(host, Button1, true);
    button(host, Button1, false);
}

// Accepts digits and the characters listed in the switch. No Shift is sent, so plus uses the
// keypad key, which needs none.
void typeKeys(const HostWindow& host, const char* keys) {
    for (const char* k = keys; *k != '\0'; ++k) {
        KeySym symbol = NoSymbol;
        switch (*k) {
            case '.': symbol = XK_period; break;
            case '-': symbol = XK_minus; break;
            case '+': symbol = XK_KP_Add; break;
            case '\r': symbol = XK_Return; break;
            case 27: symbol = XK_Escape; break;
            // Digit keysyms are consecutive, so '7' becomes XK_0 + 7, which is XK_7.
            default: symbol = XK_0 + static_cast<KeySym>(*k - '0'); break;
        }
        const KeyCode code = XKeysymToKeycode(host.display, symbol);
        XTestFakeKeyEvent(host.display, code, True, CurrentTime);
        XTestFakeKeyEvent(host.display, code, False, CurrentTime);
        sync(host);
    }
}

void controlKey(const HostWindow& host, unsigned long symbol, bool shift) {
    const KeyCode control = XKeysymToKeycode(host.display, XK_Control_L);
    const KeyCode shiftKey = XKeysymToKeycode(host.display, XK_Shift_L);
    const KeyCode key = XKeysymToKeycode(host.display, static_cast<KeySym>(symbol));
    XTestFakeKeyEvent(host.display, control, True, CurrentTime);
    if (shift) {
        XTestFakeKeyEvent(host.display, shiftKey, True, CurrentTime);
    }
    XTestFakeKeyEvent(host.display, key, True, CurrentTime);
    XTestFakeKeyEvent(host.display, key, False, CurrentTime);
    if (shift) {
        XTestFakeKeyEvent(host.display, shiftKey, False, CurrentTime);
    }
    // Modifiers go down before the key and come up after it, in reverse order; one left down would
    // alter all later input.
    XTestFakeKeyEvent(host.display, control, False, CurrentTime);
    sync(host);
}

// Looks among the root's direct children for visible override-redirect windows, the kind menus use
// to bypass the window manager. The host window doesn't set that flag, so it isn't listed, but
// popups of other clients on the same display would be.
std::vector<Window> popupWindows(const HostWindow& host) {
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (XQueryTree(host.display, DefaultRootWindow(host.display), &root, &parent, &list, &count) ==
        0) {
        return found;
    }
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(host.display, list[i], &attributes) != 0 &&
            attributes.override_redirect && attributes.map_state == IsViewable) {
            found.push_back(list[i]);
        }
    }
    if (list != nullptr) {
        XFree(list);
    }
    return found;
}

}   // namespace x11test
