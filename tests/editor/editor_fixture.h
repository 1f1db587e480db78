#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console_pixel_states.h"
#include "editor_hooks.h"
#include "module_loader.h"
#include "plugin/fault_injection.h"
#include "test_host.h"
#include "window_capture.h"

// An editor opened as a host opens one: the test build of the module loaded through its
// entry point, a real top-level frame window of the test's own as the parent, effEditOpen.
// The test module's exports show the editor's state and hold its readings still. Nothing
// pumps messages unless a test does, so the 20 ms timer only ticks when a test sends it.
namespace editortest {

// A window of the test's own: top-level like a host's editor frame (no parent), or a child
// like the panel a host docks an editor in.
HWND makeFrameWindow(HWND parent, int width, int height);

// A top-level window like a host's editor frame.
struct HostFrame {
    HWND window = nullptr;
    HostFrame();
    ~HostFrame();
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;
};

struct OpenEditor {
    testhost::Effect fx;
    HostFrame host;
    HWND editor = nullptr;

    OpenEditor();
    ~OpenEditor();
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    EditorProbe probe() const;
    void set(EditorValue which, float value) const {
        Hooks::get().setValue(fx.effect, static_cast<int>(which), value);
    }
    void setMeter(float peakLeft, float peakRight, float correlation) const {
        Hooks::get().setMeter(fx.effect, peakLeft, peakRight, correlation);
    }
    // One timer tick, then whatever repaint it asked for, at once.
    void tick() const;
    // The frame the editor paints now (WM_PRINTCLIENT).
    WindowPixels picture() const;
    // Runs silent blocks until the audio frame sleeps, or one loud block to wake it.
    void silence() const;
    void sound() const;
};

// The colour arithmetic every backend's pixel tests share.
using pixelstates::distance;
using pixelstates::mix;
using pixelstates::over;
using pixelstates::rgb;
using pixelstates::Rgb;

}   // namespace editortest
