#pragma once

#include "canvas/canvas.h"
#include "editor/console_view.h"
#include "editor/editor_state.h"

// Which parts of the live layer a frame redraws. Every part is run through a fingerprint
// canvas first; a part is redrawn when its drawing differs from what the composition layer
// holds, and so is every part whose area touches a redrawn one, so that overlapping parts are
// drawn again in their order over the static layer put back under them. On layers that hold
// nothing yet (memo not valid) everything is redrawn over the whole static layer.
struct LiveRedraw {
    LiveLayerMemo next;                 // what the layer holds once the planned parts are drawn
    bool redraw[livePartCount] = {};
    RectF area[livePartCount] = {};     // design units: the part's bounds now and as last drawn
    bool whole = false;                 // put the whole static layer back and draw every part
};

LiveRedraw planLiveRedraw(Canvas& like, const ConsoleView& view, KnobCache& knobCache, const LiveLayerMemo& memo);
// Draws the planned parts, in their order.
void drawPlannedParts(Canvas& g, const LiveRedraw& plan, const ConsoleView& view, KnobCache& knobCache);

// The device pixels [x0, x1) x [y0, y1) that hold a design rectangle at the given scale.
struct PixelRect {
    int x0, y0, x1, y1;
};
PixelRect pixelsOf(const RectF& r, float sx, float sy);
