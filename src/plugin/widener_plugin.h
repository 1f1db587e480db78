#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "dsp/engine/spatial_engine.h"
#include "plugin/editor_link.h"
#include "state/ab_slots.h"
#include "state/parameter_table.h"
#include "vst2/vst2_abi.h"

// One loaded effect's instance core: the engine, the parameters, the slots and programs, the
// state text, the audio frame and its sleep, the host link. Created by the entry point,
// deleted by effClose; always on the heap (the engine's bands carry their delay lines). Its
// editor (window, editor state, drawing, the update client) is the editor host the entry
// point gives it, which the core sees only as an EditorLink.
//
// Threads: the dispatcher runs on the host's user-interface thread, processReplacing on its
// audio thread, setParameter and getParameter on any thread. Every value the audio thread
// shares is a relaxed 32- or 8-bit value; the handshake counters are sequentially consistent.
struct WidenerPlugin {
    // The engine: its controls (what the parameters set, the rate it runs at) and its signal path.
    SpatialEngine engine;
    // The A/B slots and the slot in use.
    AbSlots slots;
    // The normalised values the host reads back.
    SharedFloat paramValues[parameterCount];
    // The factory program loaded last.
    SharedInt currentProgram = 0;
    // The silence sleep. silentBlocks belongs to the audio thread (and to the rebuilds that
    // run while it is held off); sleeping is also read by the editor.
    std::int32_t silentBlocks = 0;
    SharedFlag sleeping = 0;
    // The text handed to the host by effGetChunk, valid until the next one.
    std::string chunkText;
    // Identity strings (the diagnostics report uses them too).
    std::string pluginName;
    std::string pluginVersion;
    // The host link.
    vst2::HostCallback hostCallback = nullptr;
    vst2::AEffect* effect = nullptr;
    // The host's own bypass (effSetBypass): blocks pass through unchanged while it is set. Not
    // the Bypass parameter, and not part of any state.
    SharedFlag hostBypassed = 0;
    // The monitoring switches (listen::mono, listen::delta), set by the editor or the render
    // tool, read once per block. Off in a new instance and part of no state.
    SharedFlag listenMode = 0;
    // One chunk of the host's input, kept while delta listening runs the engine over it (the
    // engine may write over the input in place). Audio thread only.
    struct ListenInput {
        std::array<float, SpatialEngine::chunkFrames> left{};
        std::array<float, SpatialEngine::chunkFrames> right{};
    };
    ListenInput listenInput;
    // Set by the host shield's audio guard after a fault in processBlock; blocks then pass
    // through until resetShield. Written by the audio and the editor thread.
    SharedFlag shieldTripped = 0;
    SharedFlag vaultAvailable = 0;
    // The audio handshake.
    std::atomic<std::int32_t> busyCount{0};
    std::atomic<bool> reconfiguring{false};
    std::atomic<float> pendingSampleRate{0.0f};
    // The editor host (null where the build has no editor, and in an instance made without
    // the entry point).
    std::unique_ptr<EditorLink> editorLink;

    WidenerPlugin();
    ~WidenerPlugin() { teardown(); }   // effClose has usually torn down already; twice is harmless
    WidenerPlugin(const WidenerPlugin&) = delete;
    WidenerPlugin& operator=(const WidenerPlugin&) = delete;

    // Parameters (parameter_paths.cpp).
    void applyParameter(int index, float v);
    // The host's setParameter: applyParameter, then the host learns the other values that
    // moved with it (a slot switch, X_High pushed by X_Low).
    void setParameterFromHost(int index, float v);
    void setParameterAutomated(int index, float v);
    void readParameterValues(float (&values)[parameterCount]) const;
    void tellHostWhatFollowed(int index, const float (&before)[parameterCount]);
    bool setParameterFromDisplayValue(int index, float x);
    void refreshParameterValues();
    void parameterDisplay(int index, char (&text)[parameterTextBytes]) const;

    // Programs and slots (programs.cpp).
    void loadProgram(int index);
    void switchSlot(bool toB);
    void copySlot();
    // The editor's program change: load, tell the host every value, save the session.
    void changeProgramFromEditor(int index);

    // State (state_io.cpp).
    std::string buildStateText() const;
    bool applyStateText(const char* text, std::size_t length);
    bool applyStateBinary(const void* data, std::size_t length);
    bool saveSessionVault();
    bool restoreSessionVault();
    std::string buildStateSnapshotJson() const;

    // The audio frame (audio_frame.cpp).
    void processBlock(float** inputs, float** outputs, std::int32_t sampleFrames);
    bool waitForAudioIdle(int timeoutMs);
    bool changeSampleRate(float rate);
    void resetEngineState();
    // The editor's RESET ENGINE: audio is processed again from the next block; nothing else
    // (engine, sleep state, log) is reset.
    void resetShield();

    // Teardown before delete (effClose): the editor host (window, layers, drawing) first.
    void teardown();
};
