#pragma once

// GoogleTest first: Xlib defines None, Bool and Status as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console_pixel_states.h"
#include "editor_hooks.h"
#include "test_host.h"
#include "x_session.h"

// An X11 host as a Linux host is: a connection of the test's own to the session's display, a
// top-level window the editor opens into (effEditOpen with the window's id in ptr and the
// Display* in value), effEditIdle called from the test's thread, and real pointer and key
// events sent through XTest.
namespace x11test {

// The threads of this process but pango's own (it finds fonts on short-lived threads).
int threadCount();

// A count of what a close ends, once it is down to `most` or after 2 s, whichever comes first.
// A joined thread stays in /proc until the kernel has finished its exit, and a closed
// connection stays open in the server until it has read the hang-up: both a moment after the
// call returns, longer on a loaded machine. What was left behind stays counted.
int countSettledAtMost(const std::function<int()>& count, int most);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;   // rows from the top, alpha 0xFF

    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
    pixelstates::Rgb rgbAt(int x, int y) const { return pixelstates::rgb(at(x, y)); }
    // Saved where the test's output goes (build/…/x11-pictures/NAME.png); the path.
    std::filesystem::path save(const std::string& name) const;
};

// A window's pixels as the server shows them (its children included).
Picture pictureOf(Display* display, Window window);

struct HostWindow {
    Display* display = nullptr;
    Window window = 0;   // 0 once a test destroyed it

    HostWindow(int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    std::vector<Window> children() const;
    Picture picture() const;
};

// The test module's editor opened into a host window of the editor's size.
struct OpenX11Editor {
    testhost::Effect fx;
    HostWindow host;
    Window editor = 0;

    OpenX11Editor();
    ~OpenX11Editor();
    OpenX11Editor(const OpenX11Editor&) = delete;
    OpenX11Editor& operator=(const OpenX11Editor&) = delete;

    EditorProbe probe() const;
    // effEditIdle `times` times, 20 ms apart, as a host's GUI timer calls it.
    void idle(int times = 1) const;
    // Puts the audio to sleep and idles until the editor's last frame is on the screen.
    void settle() const;
    // Idle calls until the first frame is on the screen, so soon after the open that no 20 ms
    // animation step has run: the frame shows the state as the test set it.
    void firstFrame() const;
    // Silent blocks until the audio frame sleeps (the console then stops animating).
    void silence() const;
    // The host's window as the server shows it, the editor inside it.
    Picture picture() const;
};

// Real input at a position of a window (window pixels), through XTest on the host's connection;
// each call waits until the server has it.
void pointerTo(const HostWindow& host, Window window, int x, int y);
void button(const HostWindow& host, unsigned which, bool down);
void click(const HostWindow& host, Window window, int x, int y);
// Types keys by their keysyms: digits, '.', '-', '+', '\r' for Return, 27 for Escape.
void typeKeys(const HostWindow& host, const char* keys);

// Control (with Shift when asked) held around one key, given by its keysym (XK_z, XK_y).
void controlKey(const HostWindow& host, unsigned long symbol, bool shift);

// The override-redirect windows of other clients on the root (the editor's preset menu).
std::vector<Window> popupWindows(const HostWindow& host);

}   // namespace x11test
