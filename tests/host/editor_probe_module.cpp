// A VST 2 effect with a plain X11 editor that records how the host drives it, for the tests
// of vevovu-host: what effEditOpen was handed (the parent window, the host's Display*),
// how often effEditIdle came, what the audio thread fed processReplacing, and which program
// was chosen. It says so on stderr when the effect closes. The editor is one child window of
// the host's, filled with probeColour; a click on the compact spot makes it 864 x 544 and
// asks the host to follow (audioMasterSizeWindow), as our console does.
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vst2/vst2_abi.h"

namespace {

constexpr unsigned long probeColour = 0x3366CC;
constexpr int compactX = 1036;
constexpr int compactY = 25;
const char* const programNames[] = {"Alpha", "Beta Gamma", "Delta"};

// What the host did, gathered from load to effClose. Nothing resets the counts when the editor
// opens again, while openMs holds the last opening alone.
struct Probe {
    vst2::HostCallback host = nullptr;
    // The order is top, left, bottom, right: 1080 wide and 680 high.
    vst2::ERect rect{0, 0, 680, 1080};
    Display* display = nullptr;
    Window window = 0;
    bool parentIsTopLevel = false;
    bool parentViewable = false;
    bool gotDisplay = false;
    int idles = 0;
    int program = 0;
    long blocks = 0;
    float inputPeak = 0.0f;
    std::chrono::steady_clock::time_point opened;
    double openMs = 0.0;
};
Probe probe;
vst2::AEffect effect{};

// Fills the full-size area even when the window is compact, since the server clips what lies
// outside it. The flush sends the requests now, as nothing here waits for a reply.
void paint() {
    GC gc = XCreateGC(probe.display, probe.window, 0, nullptr);
    XSetForeground(probe.display, gc, probeColour);
    XFillRectangle(probe.display, probe.window, gc, 0, 0, 1080, 680);
    XFreeGC(probe.display, gc);
    XFlush(probe.display);
}

// The editor talks to the server on a connection of its own and notes only whether the host passed
// a non-zero value. The parent must already exist on the server, or the queries here fail.
void openEditor(Window parent, std::intptr_t value) {
    probe.gotDisplay = value != 0;
    probe.display = XOpenDisplay(nullptr);
    XWindowAttributes attributes{};
    XGetWindowAttributes(probe.display, parent, &attributes);
    probe.parentViewable = attributes.map_state == IsViewable;
    Window root = 0, grandparent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(probe.display, parent, &root, &grandparent, &children, &count);
    if (children != nullptr) {
        XFree(children);
    }
    // True when the parent sits directly on the root; a window manager that puts frames around
    // windows would make this false.
    probe.parentIsTopLevel = grandparent == root;
    probe.window = XCreateSimpleWindow(probe.display, parent, 0, 0, probe.rect.right,
                                       probe.rect.bottom, 0, 0, probeColour);
    XSelectInput(probe.display, probe.window, ButtonPressMask | ExposureMask);
    XMapWindow(probe.display, probe.window);
    // Waits until the server has made and mapped the window, so the open time starts with the
    // editor in place.
    XSync(probe.display, False);
    probe.opened = std::chrono::steady_clock::now();
}

// Empties the event queue without blocking, then repaints whatever came, so exposures need no
// handling of their own.
void idle() {
    ++probe.idles;
    while (XPending(probe.display) > 0) {
        XEvent event;
        XNextEvent(probe.display, &event);
        // The spot takes x 1028 to 1044 and y 15 to 35. At 864 wide the window no longer reaches
        // it, so the change to compact goes one way.
        if (event.type == ButtonPress && std::abs(event.xbutton.x - compactX) <= 8 &&
            std::abs(event.xbutton.y - compactY) <= 10) {
            // The rect changes before the host is called, so a host that answers by asking
            // effEditGetRect already reads 864 x 544.
            probe.rect.right = 864;
            probe.rect.bottom = 544;
            XResizeWindow(probe.display, probe.window, 864, 544);
            probe.host(&effect, vst2::audioMasterSizeWindow, 864, 544, nullptr, 0.0f);
        }
    }
    paint();
}

void closeEditor() {
    probe.openMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - probe.opened)
            .count();
    // The parent must still be there: destroying it takes this child along, and the request would
    // then draw an X error.
    XDestroyWindow(probe.display, probe.window);
    XCloseDisplay(probe.display);
    // A null display marks the editor as closed: dispatch then ignores idle and close, and accepts
    // a new open.
    probe.display = nullptr;
}

std::intptr_t dispatch(vst2::AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                       void* ptr, float) {
    switch (opcode) {
        case vst2::effEditGetRect: *static_cast<vst2::ERect**>(ptr) = &probe.rect; return 1;
        case vst2::effEditOpen:
            // One editor at a time: a second open, or one without a parent window, returns 0 and
            // changes nothing.
            if (probe.display != nullptr || ptr == nullptr) {
                return 0;
            }
            openEditor(static_cast<Window>(reinterpret_cast<std::uintptr_t>(ptr)), value);
            return 1;
        case vst2::effEditIdle:
            if (probe.display != nullptr) {
                idle();
            }
            return 0;
        case vst2::effEditClose:
            if (probe.display != nullptr) {
                closeEditor();
            }
            return 0;
        case vst2::effSetProgram: probe.program = static_cast<int>(value); return 0;
        case vst2::effGetProgramNameIndexed:
            // Out of range leaves the host's text untouched; the 3 must match programNames and
            // numPrograms.
            if (index < 0 || index >= 3) {
                return 0;
            }
            std::strcpy(static_cast<char*>(ptr), programNames[index]);
            return 1;
        case vst2::effGetParamName:
            std::snprintf(static_cast<char*>(ptr), 8, "Probe%d", index);
            return 1;
        case vst2::effClose:
            // The test reads this line as pairs of key and number split at spaces, so a key may
            // hold no space and each value must be a number.
            std::fprintf(
                stderr,
                "probe: parent-top-level %d parent-viewable %d display %d idles %d open-ms %.0f "
                "blocks %ld input-peak %.4f program %d\n",
                probe.parentIsTopLevel, probe.parentViewable, probe.gotDisplay, probe.idles,
                probe.openMs, probe.blocks, static_cast<double>(probe.inputPeak), probe.program);
            return 0;
        default: return 0;
    }
}

// Passes the stereo input through unchanged and keeps the highest absolute sample of both
// channels, so a tone at 0.5 reports about 0.5.
void processReplacing(vst2::AEffect*, float** inputs, float** outputs, std::int32_t frames) {
    ++probe.blocks;
    for (std::int32_t i = 0; i < frames; ++i) {
        probe.inputPeak =
            std::fmax(probe.inputPeak, std::fmax(std::fabs(inputs[0][i]), std::fabs(inputs[1][i])));
        outputs[0][i] = inputs[0][i];
        outputs[1][i] = inputs[1][i];
    }
}

void setParameter(vst2::AEffect*, std::int32_t, float) {}
// What print-state shows: the program chosen and the parameter's index.
float getParameter(vst2::AEffect*, std::int32_t index) {
    // Program 2 with parameter 2 gives 0.22, so the value tells both apart.
    return static_cast<float>(probe.program) * 0.1f + static_cast<float>(index) * 0.01f;
}

}   // namespace

// Fills in and returns the module's one static effect; a second call would share it and its
// counts.
extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(
    vst2::HostCallback host) {
    probe.host = host;
    effect.magic = vst2::effectMagic;
    effect.dispatcher = dispatch;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.processReplacing = processReplacing;
    effect.numPrograms = 3;
    // Four parameters make four lines of printed state, which the host tests count.
    effect.numParams = 4;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.flags = vst2::effFlagsHasEditor | vst2::effFlagsCanReplacing;
    effect.uniqueID = vst2::fourCharCode('v', 'z', 'E', 'P');
    return &effect;
}
