// A VST 2 plug-in that only delays its input by a fixed number of frames and reports it as
// its latency, as a look-ahead processor does: the tool must line the output up with the input.
#include <cstring>

#include "vst2/vst2_abi.h"

namespace {

constexpr int delayFrames = 100;

struct DelayLine {
    float history[2][delayFrames] = {};
    int at = 0;
};

std::intptr_t dispatch(vst2::AEffect* effect, std::int32_t opcode, std::int32_t, std::intptr_t,
                       void* ptr, float) {
    if (opcode == vst2::effClose) {
        delete static_cast<DelayLine*>(effect->object);
        delete effect;
        return 0;
    }
    if (opcode == vst2::effGetEffectName && ptr != nullptr) {
        std::strcpy(static_cast<char*>(ptr), "Latency Probe");
        return 1;
    }
    return 0;
}

void processReplacing(vst2::AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    DelayLine& line = *static_cast<DelayLine*>(effect->object);
    for (std::int32_t i = 0; i < frames; ++i) {
        const float left = inputs[0][i],
                    right = inputs[1][i];   // before writing: buffers may be shared
        outputs[0][i] = line.history[0][line.at];
        outputs[1][i] = line.history[1][line.at];
        line.history[0][line.at] = left;
        line.history[1][line.at] = right;
        line.at = (line.at + 1) % delayFrames;
    }
}

void setParameter(vst2::AEffect*, std::int32_t, float) {}
float getParameter(vst2::AEffect*, std::int32_t) { return 0.0f; }

}   // namespace

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback) {
    auto* effect = new vst2::AEffect{};
    effect->magic = vst2::effectMagic;
    effect->dispatcher = dispatch;
    effect->setParameter = setParameter;
    effect->getParameter = getParameter;
    effect->numInputs = 2;
    effect->numOutputs = 2;
    effect->flags = vst2::effFlagsCanReplacing;
    effect->initialDelay = delayFrames;
    effect->object = new DelayLine;
    effect->uniqueID = vst2::fourCharCode('v', 'z', 'L', 'P');
    effect->processReplacing = processReplacing;
    return effect;
}
