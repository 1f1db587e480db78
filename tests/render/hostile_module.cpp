// A VST 2 plug-in that misbehaves in one way, chosen at build time by VZ_HOSTILE_KIND: the
// host side must end each case with a message and exit code 1, never an abort, a hang or a
// file left behind. Otherwise it passes its input through.
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "vst2/vst2_abi.h"

namespace {

constexpr std::string_view kind = VZ_HOSTILE_KIND;

// Blocks before a mid-render fault: the render is under way, the output's temporary file exists.
constexpr int blocksBeforeFault = 20;
int blocksDone = 0;

std::intptr_t dispatch(vst2::AEffect* effect, std::int32_t opcode, std::int32_t, std::intptr_t,
                       void* ptr, float) {
    if (opcode == vst2::effClose) {
        delete effect;
        return 0;
    }
    if (opcode == vst2::effGetEffectName && ptr != nullptr) {
        std::strcpy(static_cast<char*>(ptr), "Hostile Probe");
        return 1;
    }
    return 0;
}

void processReplacing(vst2::AEffect*, float** inputs, float** outputs, std::int32_t frames) {
    if (++blocksDone > blocksBeforeFault) {
        if (kind == "crash-in-process") {
            volatile int* volatile nowhere = nullptr;
            *nowhere = 1;
        }
        if (kind == "throwing-process") {
            throw std::runtime_error("hostile probe: processing failed");
        }
    }
    if (kind == "slow") {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int c = 0; c < 2; ++c) {
        for (std::int32_t i = 0; i < frames; ++i) {
            outputs[c][i] = kind == "nan-output" && i == 7 ? std::nanf("") : inputs[c][i];
        }
    }
}

void setParameter(vst2::AEffect*, std::int32_t, float) {}
float getParameter(vst2::AEffect*, std::int32_t) { return 0.0f; }

}   // namespace

#ifdef _WIN32
#define VZ_MODULE_EXPORT __declspec(dllexport)
#else
#define VZ_MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" VZ_MODULE_EXPORT vst2::AEffect* VSTPluginMain(vst2::HostCallback) {
    if (kind == "throwing-entry") {
        throw std::runtime_error("hostile probe: no effect today");
    }
    if (kind == "wild-pointer") {
        return reinterpret_cast<vst2::AEffect*>(std::uintptr_t{0xDEAD0000DEAD0});
    }
    auto* effect = new vst2::AEffect{};
    effect->magic = vst2::effectMagic;
    effect->dispatcher = kind == "null-dispatcher" ? nullptr : dispatch;
    effect->setParameter = setParameter;
    effect->getParameter = kind == "null-get-parameter" ? nullptr : getParameter;
    effect->numInputs = 2;
    effect->numOutputs = 2;
    effect->numParams = kind == "huge-parameter-count" ? INT_MAX : 0;
    effect->flags = vst2::effFlagsCanReplacing;
    effect->initialDelay = kind == "huge-latency" ? INT_MAX : 0;
    effect->uniqueID = vst2::fourCharCode('v', 'z', 'H', 'P');
    effect->processReplacing = processReplacing;
    return effect;
}
