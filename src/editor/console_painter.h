#pragma once

#include "editor/canvas.h"
#include "editor/console_view.h"
#include "editor/editor_state.h"

// One frame of the console in the 1080 x 680 design space: the parts that never change
// (drawn once per size into the static layer) and the parts that follow the state.
constexpr float designWidth = 1080.0f;
constexpr float designHeight = 680.0f;

void drawStaticLayer(Canvas& g);
void drawLiveLayer(Canvas& g, const ConsoleView& view, KnobCache& knobCache);
