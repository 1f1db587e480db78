#pragma once

#include <cstdint>

#include "editor/console_actions.h"
#include "editor/editor_session.h"
#include "state/parameter_table.h"

// The gestures' view of the instance through an open session's port, shared by the window
// systems; each adds the window services (capture, focus, repaint, the preset menu, the
// host's frame) and the clicks that need its window.
class SessionActions : public ConsoleActions {
public:
    explicit SessionActions(EditorSession& session) : session_(session), port_(session.port) {}

    float parameter(std::int32_t index) const override {
        return index >= 0 && index < parameterCount ? port_.parameter(index) : 0.0f;
    }
    void setParameterAutomated(std::int32_t index, float v) override {
        port_.setParameterAutomated(index, v);
    }
    bool setParameterFromDisplayValue(std::int32_t index, float x) override {
        return port_.setParameterFromDisplayValue(index, x);
    }
    void saveSessionVault() override { port_.saveSessionVault(); }
    bool restoreSessionVault() override { return port_.restoreSessionVault(); }
    std::int32_t currentProgram() const override { return port_.currentProgram(); }
    void changeProgram(std::int32_t program) override { port_.changeProgram(program); }
    void copySlot() override { port_.copySlot(); }
    bool shieldTripped() const override { return port_.shieldTripped(); }
    void resetShield() override { port_.resetShield(); }
    bool updateAvailable() const override { return port_.updateAvailable(); }
    ListenSwitches listenSwitches() const override { return port_.listenSwitches(); }
    void setListenSwitches(ListenSwitches on) override { port_.setListenSwitches(on); }
    float lowCrossoverHz() const override { return port_.lowCrossoverHz(); }
    float highCrossoverHz() const override { return port_.highCrossoverHz(); }
    EditPoint editPoint() const override { return port_.editPoint(); }
    void moveEdit(const EditPoint& from, const EditPoint& to) override { port_.moveEdit(from, to); }

protected:
    EditorSession& session_;
    ConsolePort& port_;
};
