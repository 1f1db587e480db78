#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "canvas/canvas.h"
#include "editor/edit_history.h"

// What the editor keeps of itself. EditorState lives as long as the instance (its editor
// host holds it), so closing and reopening the editor keeps it; what one open editor holds
// (window, layers, knob bodies) is its EditorSession. Only the host's window thread touches
// either. Plain data: the window system's handles are kept as opaque pointers.

// One off-screen layer: 32-bit pixels, top-down, premultiplied ARGB in native byte order
// (the same layout in a DIB section and a cairo ARGB32 image surface), which the portable
// frame composition reads and writes through `pixels`. On Windows a memory device context
// holds the DIB section; on X11 `dib` is the cairo image surface and `dc` stays null.
struct BackBuffer {
    void* dc = nullptr;
    void* dib = nullptr;
    void* previous = nullptr;   // the bitmap `dib` displaced in `dc`, put back before deletion
    std::uint8_t* pixels = nullptr;   // null until the layer is made
    std::int32_t stride = 0;          // bytes from one row to the next
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The typed value entry (filled by the keyboard handling).
struct ValueEntry {
    std::int32_t target = -1;   // parameter index, -1 when none
    std::u16string text;
    std::uint64_t lastKeyMs = 0;   // tick count of the last keystroke

    bool showing() const { return target >= 0 && !text.empty(); }
};

// Rendered knob bodies by integer radius.
using KnobCache = std::unordered_map<std::int32_t, std::unique_ptr<CanvasBitmap>>;

// How many parts the live layer is drawn in (the console painter names them).
constexpr int livePartCount = 15;

// What the composition layer holds of the live layer, so a frame redraws only what changed:
// each part's drawing as last drawn (a fingerprint of its drawing calls) and its bounds then.
// Not valid until a frame was drawn whole on the current layers.
struct LiveLayerMemo {
    std::uint64_t fingerprint[livePartCount] = {};
    RectF bounds[livePartCount] = {};
    bool valid = false;
};

struct EditorState {
    std::int32_t dragTarget = -1;
    std::int32_t dragStartY = 0;
    std::int32_t dragStartX = 0;
    float dragStartValue = 0.0f;
    float linkedWidthStart[3] = {};
    bool linkWidths = false;
    std::int32_t headerButtonHover = -1;
    bool wasAnimating = false;
    float meterLevelLeft = 0.0f;
    float meterLevelRight = 0.0f;
    bool badgeHover = false;
    ValueEntry valueEntry;
    bool feedbackHover = false;
    bool recoverHover = false;
    bool compact = false;
    float scale = 1.0f;
    float correlationDisplay = 1.0f;
    std::int32_t knobHover = -1;
    // The console's undo history, and the step a drag has open from its press: the instance
    // as the press found it.
    EditHistory history;
    EditPoint dragStartPoint;
    bool dragStepOpen = false;
    // The wheel run going on: its parameter (-1 when none) and its last tick.
    std::int32_t wheelRunParameter = -1;
    std::uint64_t wheelRunLastMs = 0;
};
