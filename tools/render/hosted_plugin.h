#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/plugin_module.h"
#include "vst2/vst2_abi.h"

// One effect instance driven through its descriptor only, as a host drives it.
struct HostedPlugin {
    vst2::AEffect* effect = nullptr;
    float sampleRate = 44100.0f;
    int blockFrames = 512;

    HostedPlugin() = default;
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;
    ~HostedPlugin();   // suspends and closes

    // Calls the entry point, checks the descriptor and opens the effect for this rate and
    // block size. False with `error` set when the plug-in refuses, or hands over something
    // no host could drive (see hosted_plugin.cpp for what is checked).
    bool open(PluginEntry entry, float rate, int frames, std::string& error);

    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f) const;
    int parameterCount() const { return effect->numParams; }
    int programCount() const { return effect->numPrograms; }
    bool isOurs() const;

    std::string parameterName(int index) const;
    std::string parameterLabel(int index) const;
    std::string parameterDisplay(int index) const;
    float parameter(int index) const { return effect->getParameter(effect, index); }
    void setParameter(int index, float value) const { effect->setParameter(effect, index, value); }
    std::string programName(int index) const;
    void setProgram(int index) const;
    std::string effectName() const;

    // The latency the effect reports now (it may change it until processing starts); false
    // with `error` set when it is more than any host would compensate.
    bool latency(int& frames, std::string& error) const;

    bool hasChunks() const { return (effect->flags & vst2::effFlagsProgramChunks) != 0; }
    std::string chunk() const;
    bool setChunk(const std::string& bytes) const;

    // Resumes and starts processing; from here on only process() is called.
    void start();
    // Stereo in, stereo out: both plug-in inputs get `left` and `right` (the same pointer
    // data for a mono track), extra inputs get silence, a mono output goes to both sides.
    void process(const float* left, const float* right, float* outLeft, float* outRight,
                 int frames);

    bool running = false;
    std::vector<std::vector<float>> inputBuffers;
    std::vector<std::vector<float>> outputBuffers;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
};
