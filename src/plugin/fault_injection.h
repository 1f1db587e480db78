#pragma once

// Faults raised on purpose inside the guarded entry points, so tests can check the host
// shield with real faults. Compiled only into the test build of the module
// (VZ_FAULT_INJECTION); in the shipped module every hook is empty and leaves no symbol.

struct WidenerPlugin;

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

#ifdef VZ_FAULT_INJECTION
// Raises the fault armed for the site, once.
void injectFault(FaultSite site, WidenerPlugin* plugin);
// The log writer's hooks: a fault reached the writer; the writer holds its flag.
void noteShieldFault();
void whileShieldLogHeld();
#else
inline void injectFault(FaultSite, WidenerPlugin*) {}
inline void noteShieldFault() {}
inline void whileShieldLogHeld() {}
#endif
