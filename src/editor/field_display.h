#pragma once

#include "canvas/canvas.h"
#include "editor/console_view.h"

// The middle panel's picture of the stereo field: frequency from 20 kHz at the top (y 114)
// to 20 Hz at the bottom (y 534) on a log axis, stereo position across the well. It paints
// the particles the meter's SpatialField moves (src/dsp).
float frequencyToY(float hz);
float yToFrequency(float y);

void drawSpatialFieldStatic(Canvas& g);
void drawSpatialFieldLive(Canvas& g, const ConsoleView& view);
