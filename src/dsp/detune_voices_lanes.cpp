#include "detune_voices_lanes.h"

void DetuneVoicesLanes::copyLane(int lane, const DetuneVoices& from) {
    lines.load(lane, from.buffer.data(), from.writeIndex);
    writeIndex[lane] = from.writeIndex;
    phaseUp[lane] = from.phaseUp;
    phaseDown[lane] = from.phaseDown;
    incUp[lane] = from.incUp;
    incDown[lane] = from.incDown;
    delayUp[lane] = from.delayUp;
    delayDown[lane] = from.delayDown;
    window[lane] = from.window;
}
