#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "editor/console_port.h"
#include "editor/editor_session.h"
#include "editor/editor_state.h"
#include "editor/particle_field.h"
#include "editor/update_status.h"
#include "plugin/editor_link.h"
#include "update/update_client.h"
#include "vst2/vst2_abi.h"

struct WidenerPlugin;

// The editor's side of one instance: it implements the console's port over the instance
// core (the view to paint, the meter and sleep readings, the gestures' operations, the host's
// frame, the update and feedback clicks) and the core's EditorLink over the console's window.
// It keeps what outlives an open editor (the editor state, the size the host reads, the
// drawing library, the update client, the particles); opening the editor makes an
// EditorSession.
class EditorHost final : public EditorLink, public ConsolePort {
public:
    explicit EditorHost(WidenerPlugin& instance);
    ~EditorHost() override;
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // EditorLink.
    std::intptr_t open(void* parentWindow) override;
    void close() override;
    vst2::ERect* editorRect() override { return &rect; }
    bool takeHostKey(std::int32_t character, std::intptr_t vstKey, std::int32_t modifiers) override;
    void invalidate() override;
    void idle() override;

    // ConsolePort.
    ConsoleView view() override;
    Readings readings() const override;
    void animate() override;
    float parameter(std::int32_t index) const override;
    void setParameterAutomated(std::int32_t index, float v) override;
    bool setParameterFromDisplayValue(std::int32_t index, float x) override;
    void saveSessionVault() override;
    bool restoreSessionVault() override;
    std::int32_t currentProgram() const override;
    void changeProgram(std::int32_t program) override;
    void copySlot() override;
    bool shieldTripped() const override;
    void resetShield() override;
    bool updateAvailable() const override;
    ListenSwitches listenSwitches() const override;
    void setListenSwitches(ListenSwitches on) override;
    float lowCrossoverHz() const override;
    float highCrossoverHz() const override;
    EditPoint editPoint() const override;
    void moveEdit(const EditPoint& from, const EditPoint& to) override;
    void editorSizeChanged(int width, int height) override;
    void askHostToResize(int width, int height) override;
    bool takeRepaintRequest() override { return repaintRequested.exchange(false); }
    void windowChanged(void* window) override;
    void feedbackClicked(void* window,
                         const BackBuffer& frame) override;   // win32/console_clicks.cpp
    void updateBadgeClicked(void* window) override;
    void updateBannerClicked(void* window) override;

    // The update client's last finished check as the badge and the banner show it.
    UpdateStatus updateStatus() const;
    // The particles scattered afresh when the meter's analysis started afresh since they
    // were last scattered.
    void catchUpField();

    WidenerPlugin& plugin;
    EditorState state;
    vst2::ERect rect{0, 0, 680, 1080};
    // The drawing library's token for this instance, started first and stopped last.
    std::uintptr_t drawingToken = 0;
    // The update client the badge, the banner and the panel read.
    VeloraUpdateShield::VeloraUpdateClient updateClient;
    // The spatial field's particles, and the meter's count of fresh starts they follow.
    ParticleField field;
    std::uint32_t fieldStartsSeen = 0;
    // The open editor (UI thread only), and its window for the repaint requests that come
    // on any thread (null while closed).
    std::unique_ptr<EditorSession> session;
    std::atomic<void*> window{nullptr};
    // A repaint asked for on any thread, taken by the frame loop (X11).
    std::atomic<bool> repaintRequested{false};
};
