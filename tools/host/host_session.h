#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host_options.h"
#include "platform/plugin_module.h"
#include "vst2/vst2_abi.h"

// The effect one vevovu-host run drives, as a sound card and a host drive it: the module
// opened through its entry point, the effect opened and resumed at 48 kHz, and the material
// its audio thread plays in 10 ms blocks in real time. The platform's main adds the frame
// and the editor around it.
constexpr float hostSampleRate = 48000.0f;
constexpr int hostBlockFrames = 480;

// The header's compact button, in the editor's window pixels at scale 1: clicked as a user
// clicks it for --compact.
constexpr int compactButtonX = 1036;
constexpr int compactButtonY = 25;

// Makes the platform's frame the size the editor asks for (audioMasterSizeWindow).
using FrameResizer = void (*)(int width, int height);

struct HostSession {
    PluginModule module;
    vst2::AEffect* effect = nullptr;
    std::vector<float> left, right;   // the material the audio thread loops
    std::atomic<bool> stopAudio{false};
    std::thread audio;
    bool opened = false;
    bool resumed = false;
    bool editorOpen = false;

    HostSession() = default;
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;
    ~HostSession();   // stops the audio and closes the effect when the main did not

    // Points the per-user folder elsewhere, opens the module (ours beside the tool by
    // default), checks the effect has an editor, reads the material, opens and resumes the
    // effect with the program asked for. False after saying why on stderr.
    bool open(const HostOptions& o, const HostFeatures& features, FrameResizer resizer);

    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f) const {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // The editor's size as effEditGetRect answers it; false when it gives none.
    bool editorSize(int& width, int& height) const;
    // effEditOpen into the platform's parent window (an HWND, or an X11 window id with the
    // host's Display* in value); false after saying so on stderr when it does not open.
    bool openEditor(void* parent, std::intptr_t value = 0);

    void startAudio(bool silent);
    void stopAudioThread();
    // Every parameter as getParameter reads it: "parameter INDEX NAME VALUE".
    void printParameters() const;
    // Stops the audio thread, closes the editor, suspends and closes the effect: each step
    // only when its opposite was taken. Before the frame goes, as a host does.
    void close();
};
