#pragma once

#include <cstdint>

// Faults raised on purpose inside the guarded entry points, so tests can check the host
// shield with real faults. Compiled only into the test build of the module
// (VZ_FAULT_INJECTION); in the shipped module every hook is empty and leaves no symbol.

struct WidenerPlugin;
namespace VeloraUpdateShield {
struct UpdateFlow;
}

enum class FaultSite : int { dispatcher, setParameter, getParameter, processBlock, editorPaint, count };

enum class FaultKind : int {
    none,
    accessViolation,       // a write through a null pointer
    integerDivideByZero,
    cppException,          // a C++ exception nobody inside catches
    stackOverflow,         // unbounded recursion
    unknownCode,           // a system exception code the log does not name (0xC0000409)
    hostHandledException,  // the host callback throws and catches its own exception
};

// What the test module tells a test about an instance's editor (vzFaultInjectionEditorProbe),
// and the editor values a test may set (vzFaultInjectionSetEditorValue).
struct EditorProbe {
    int windowOpen;
    int timerRunning;
    int layers;        // drawing layers that hold a device context (0..2)
    int knobBodies;    // entries of the knob cache
    unsigned paintCount;
    int wasAnimating;
    int compact;
    float scale;
    float meterLevelLeft;
    float meterLevelRight;
    float correlationDisplay;
    int dragTarget;
    int linkWidths;
    int entryTarget;
    char entryText[16];   // the typed text (ASCII), terminated
    int headerButtonHover;
    int knobHover;
};
enum class EditorValue : int { linkWidths, correlationDisplay, meterLevelLeft, meterLevelRight, dragTarget };

#ifdef VZ_FAULT_INJECTION
// Raises the fault armed for the site, once.
void injectFault(FaultSite site, WidenerPlugin* plugin);
// The log writer's hooks: a fault reached the writer; the writer holds its flag.
void noteShieldFault();
void whileShieldLogHeld();
// How far a test has moved the editor's clock on (ms).
std::uint64_t clockShiftMs();
// The update request of the test module: the updater publisher a test names, and web pages
// recorded for the test instead of opened in a browser.
void adjustUpdateFlow(VeloraUpdateShield::UpdateFlow& flow);
#else
inline void injectFault(FaultSite, WidenerPlugin*) {}
inline void noteShieldFault() {}
inline void whileShieldLogHeld() {}
inline std::uint64_t clockShiftMs() { return 0; }
inline void adjustUpdateFlow(VeloraUpdateShield::UpdateFlow&) {}
#endif
