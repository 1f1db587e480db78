/*
 * Copies a design's settings into one lane, and restarts the phases and write index of all lanes
 * together.
 */
#include "dsp/lanes/detune_voices_lanes.h"

void DetuneVoicesLanes::setupLane(int lane, const DetuneVoicesDesign& design) {
    incUp[lane] = design.incUp;
    incDown[lane] = design.incDown;
    delayUp[lane] = design.delayUp;
    delayDown[lane] = design.delayDown;
    window[lane] = design.window;
}

// The increments, delays and windows stay as setupLane left them.
void DetuneVoicesLanes::clear() {
    lines.clear();
    writeIndex = Int4{};
    phaseUp = splat(detuneUpStartPhase);
    phaseDown = splat(detuneDownStartPhase);
}
