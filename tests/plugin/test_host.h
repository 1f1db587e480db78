#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "vst2/vst2_abi.h"

// A minimal host: drives one effect only through its descriptor, as a host does.
namespace testhost {

using EntryPoint = vst2::AEffect* (*)(vst2::HostCallback);

// Records what the effect sends to the host (audioMasterAutomate), for every effect; read
// the record while no other thread drives an effect.
struct AutomateCall {
    vst2::AEffect* effect;
    std::int32_t index;
    float value;
    std::thread::id thread;   // the thread that called the host
};
std::vector<AutomateCall>& automateCalls();
// How often an effect asked the host to re-read its display (audioMasterUpdateDisplay).
int& updateDisplayCalls();
// And the editor's requests to resize the host's window (audioMasterSizeWindow).
struct SizeWindowCall {
    vst2::AEffect* effect;
    std::int32_t width;
    std::int32_t height;
};
std::vector<SizeWindowCall>& sizeWindowCalls();
std::intptr_t recordingHostCallback(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                    std::intptr_t value, void* ptr, float opt);

struct Effect {
    vst2::AEffect* effect = nullptr;

    explicit Effect(EntryPoint entry);
    ~Effect();   // sends effClose unless close() did
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                           float opt = 0.0f) const;
    float get(std::int32_t index) const { return effect->getParameter(effect, index); }
    void set(std::int32_t index, float v) const { effect->setParameter(effect, index, v); }
    void process(float** inputs, float** outputs, std::int32_t frames) const {
        effect->processReplacing(effect, inputs, outputs, frames);
    }
    // A stereo block through processReplacing with separate buffers.
    void processStereo(std::vector<float>& inL, std::vector<float>& inR, std::vector<float>& outL,
                       std::vector<float>& outR) const;

    // A text opcode's answer, read from a buffer of `bytes` filled with a marker first; the
    // answer must be terminated within the host limit.
    std::string text(std::int32_t opcode, std::int32_t index, int limit) const;
    std::string chunk() const;
    std::intptr_t setChunk(const std::string& bytes) const;
    std::intptr_t setChunk(const void* data, std::size_t size) const;
    void close();
};

}  // namespace testhost
