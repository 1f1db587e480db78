#pragma once

#include <cstdint>

#include "editor/console_operations.h"
#include "editor/console_view.h"

struct BackBuffer;

// What the console asks of the instance it shows, and all it sees of it: a snapshot to paint,
// the meter and sleep readings the timer needs, the operations a gesture runs, the host's
// frame, and the clicks whose work belongs to other parts of the suite. The plug-in's editor
// host implements it; the console never sees the instance itself.
class ConsolePort : public ConsoleOperations {
public:
    // What one frame shows (the editor's own state is added by the session).
    virtual ConsoleView view() = 0;
    // The output meter's peaks and correlation and the audio frame's silence sleep.
    struct Readings {
        float peakLeft = 0.0f;
        float peakRight = 0.0f;
        float correlation = 1.0f;
        bool sleeping = false;
    };
    virtual Readings readings() const = 0;
    // One animation step of the meter's readings and of the particles over the levels it
    // measured (the timer, while something moves).
    virtual void animate() = 0;

    // The editor's size in window pixels changed: the size the host reads back, and then the
    // host asked to fit its frame to it.
    virtual void editorSizeChanged(int width, int height) = 0;
    virtual void askHostToResize(int width, int height) = 0;
    // Whether the instance asked for a repaint (a host's parameter or state change, on any
    // thread) since the last call: the X11 frame loop asks at each tick, where Windows has the
    // window invalidated instead.
    virtual bool takeRepaintRequest() = 0;
    // The editor's window was made (its handle) or went away (null, at WM_DESTROY, whoever
    // destroyed it).
    virtual void windowChanged(void* window) = 0;

    // The FEEDBACK button (with the last composed frame), the update badge and the update
    // banner, each with the editor's window as the owner of what they show.
    virtual void feedbackClicked(void* window, const BackBuffer& frame) = 0;
    virtual void updateBadgeClicked(void* window) = 0;
    virtual void updateBannerClicked(void* window) = 0;
};
