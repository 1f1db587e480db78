#pragma once

#include "detune_voices.h"
#include "float4.h"
#include "lane_lines.h"

// One DetuneVoices per band lane, computing what DetuneVoices::write and process compute.
struct DetuneVoicesLanes {
    LaneLines<DetuneVoices::capacity> lines;
    Int4 writeIndex{};
    Float4 phaseUp{};
    Float4 phaseDown = splat(0.25f);
    Float4 incUp{};
    Float4 incDown{};
    Float4 delayUp = splat(4.0f);
    Float4 delayDown = splat(4.0f);
    Float4 window = splat(64.0f);

    void copyLane(int lane, const DetuneVoices& from);

    // The lanes in `written` store x, as write and process both do; of those, the lanes in
    // `voiced` also advance their phases and give their voices in up and down (the other
    // lanes of up and down are unspecified); then every written lane moves its index on.
    void process(Mask4 written, int writtenBits, Mask4 voiced, int voicedBits, Float4 x, Float4& up,
                 Float4& down);
};
