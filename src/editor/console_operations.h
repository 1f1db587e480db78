#pragma once

#include <cstdint>

#include "editor/listen_switches.h"
#include "state/edit_point.h"

// The instance's operations a console gesture runs: parameters, programs, slots, the session
// vault, the shield, and the readings the gestures decide by. The console's port to the
// instance offers them, and so do the actions the gestures are handed.
class ConsoleOperations {
public:
    virtual ~ConsoleOperations() = default;

    virtual float parameter(std::int32_t index) const = 0;
    virtual void setParameterAutomated(std::int32_t index, float v) = 0;
    virtual bool setParameterFromDisplayValue(std::int32_t index, float x) = 0;
    virtual void saveSessionVault() = 0;
    virtual bool restoreSessionVault() = 0;
    virtual std::int32_t currentProgram() const = 0;
    // loadProgram, the host told every value, the session saved.
    virtual void changeProgram(std::int32_t program) = 0;
    virtual void copySlot() = 0;
    virtual bool shieldTripped() const = 0;
    virtual void resetShield() = 0;
    virtual bool updateAvailable() const = 0;
    // The monitoring switches: they reach the audio path at the next block.
    virtual ListenSwitches listenSwitches() const = 0;
    virtual void setListenSwitches(ListenSwitches on) = 0;
    // The engine's effective crossover frequencies in Hz.
    virtual float lowCrossoverHz() const = 0;
    virtual float highCrossoverHz() const = 0;
    // What an undo step records of the instance, and an undo or redo: whatever differs between
    // `from` and `to` takes its value in `to`, the host is told each parameter as a gesture
    // tells it, and the session is saved. What nothing in the step moved stays as it is.
    virtual EditPoint editPoint() const = 0;
    virtual void moveEdit(const EditPoint& from, const EditPoint& to) = 0;
};
