#include "detune_voices_lanes.h"

#include "portable_math_lanes.h"
#include "setup_math.h"

void DetuneVoicesLanes::copyLane(int lane, const DetuneVoices& from) {
    lines.load(lane, from.buffer.data());
    writeIndex[lane] = from.writeIndex;
    phaseUp[lane] = from.phaseUp;
    phaseDown[lane] = from.phaseDown;
    incUp[lane] = from.incUp;
    incDown[lane] = from.incDown;
    delayUp[lane] = from.delayUp;
    delayDown[lane] = from.delayDown;
    window[lane] = from.window;
}

namespace {
// The raised-cosine weights (1 - cos(2 pi phase)) / 2 of both voices' three lanes, in three
// double registers rather than four.
void crossfadeWeights(Float4 phaseUp, Float4 phaseDown, Float4& up, Float4& down) {
    const Float4 angleUp = twoPi * phaseUp;
    const Float4 angleDown = twoPi * phaseDown;
    const Float4 first = portable::cos(Float4{angleUp[0], angleUp[1], angleUp[2], angleDown[0]});
    const Float4 second = portable::cos(Float4{angleDown[1], angleDown[2], 0.0f, 0.0f}, 0x3);
    up = (1.0f - first) * 0.5f;
    down = (1.0f - Float4{first[3], second[0], second[1], 0.0f}) * 0.5f;
}
}   // namespace

void DetuneVoicesLanes::process(Mask4 written, int writtenBits, Mask4 voiced, int voicedBits,
                                Float4 x, Float4& up, Float4& down) {
    constexpr int mask = DetuneVoices::capacity - 1;
    lines.writeWhere(writtenBits, writeIndex, x);   // the write comes before the reads

    if (voicedBits != 0) {
        Float4 pu = phaseUp + incUp;
        pu = select(pu >= 1.0f, pu - 1.0f, pu);
        Float4 p2 = pu + 0.5f;
        p2 = select(p2 >= 1.0f, p2 - 1.0f, p2);
        Float4 pd = phaseDown + incDown;
        pd = select(pd >= 1.0f, pd - 1.0f, pd);
        Float4 q2 = pd + 0.5f;
        q2 = select(q2 >= 1.0f, q2 - 1.0f, q2);
        Float4 g{};
        Float4 h{};
        crossfadeWeights(pu, pd, g, h);

        up = lines.readCubic(writeIndex, (1.0f - p2) * window + delayUp) * (1.0f - g) +
             lines.readCubic(writeIndex, (1.0f - pu) * window + delayUp) * g;
        down = lines.readCubic(writeIndex, q2 * window + delayDown) * (1.0f - h) +
               lines.readCubic(writeIndex, pd * window + delayDown) * h;

        phaseUp = select(voiced, pu, phaseUp);
        phaseDown = select(voiced, pd, phaseDown);
    }
    writeIndex = select(written, (writeIndex + 1) & mask, writeIndex);
}
