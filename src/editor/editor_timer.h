#pragma once

#include <cstdint>

#include "editor/editor_state.h"

// One 20 ms tick of the editor: typing expiry, meter and correlation ballistics, and whether
// the frame should be repainted.
struct TickReadings {
    float peakLeft = 0.0f;      // the meter's linear output peaks
    float peakRight = 0.0f;
    float correlation = 1.0f;   // the meter's phase correlation
    bool sleeping = false;      // the audio frame's silence sleep
    std::uint64_t nowMs = 0;    // tick count
};

enum class TickResult : std::uint8_t {
    still,        // nothing to do: no repaint
    moving,       // something moves: animate the meter and repaint
    finalFrame,   // it just stopped: one last repaint
};

TickResult tickEditor(EditorState& editor, const TickReadings& readings);

// A pointer position in window pixels as a point of the design space.
struct DesignPoint {
    int x = 0;
    int y = 0;
};
DesignPoint designPoint(int windowX, int windowY, float scale);
