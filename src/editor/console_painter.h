#pragma once

#include "canvas/canvas.h"
#include "editor/console_view.h"
#include "editor/editor_state.h"

// One frame of the console in the 1080 x 680 design space: the parts that never change
// (drawn once per size into the static layer) and the parts that follow the state.
constexpr float designWidth = 1080.0f;
constexpr float designHeight = 680.0f;

void drawStaticLayer(Canvas& g);
void drawLiveLayer(Canvas& g, const ConsoleView& view, KnobCache& knobCache);

// The live layer is drawn as these parts, in this order. Each draws only inside its bounds
// (design units), and parts overlap only where one is drawn over another (the typing bubbles,
// the shield banner), so a frame may redraw just the parts whose drawing changed, together
// with the parts their bounds touch. drawLiveLayer draws them all.
namespace livePart {
enum : int {
    topBar,
    updateBanner,
    highRowLeft,
    midRowLeft,
    lowRowLeft,
    highRowRight,
    midRowRight,
    lowRowRight,
    spatialField,
    outputMeters,
    fader,
    outputGain,
    subBass,
    correlation,
    shieldBanner,
};
}
static_assert(livePart::shieldBanner + 1 == livePartCount);

RectF livePartBounds(int part, const ConsoleView& view);
void drawLivePart(Canvas& g, int part, const ConsoleView& view, KnobCache& knobCache);
