#pragma once

#include <cstdint>

#include "vst2/vst2_abi.h"

// Faults raised on purpose inside the guarded entry points, so tests can check the host
// shield with real faults. The points are compiled in only where VZ_FAULT_INJECTION is set
// (the test build of the module, which alone links fault_points.cpp); anywhere else every
// point is empty and leaves no symbol.

enum class FaultSite : int {
    dispatcher,
    setParameter,
    getParameter,
    processBlock,
    editorPaint,
    count
};

enum class FaultKind : int {
    none,
    accessViolation,   // a write through a null pointer
    integerDivideByZero,
    cppException,           // a C++ exception nobody inside catches
    stackOverflow,          // unbounded recursion
    unknownCode,            // a system exception code the log does not name (0xC0000409)
    hostHandledException,   // the host callback throws and catches its own exception
};

// The host a site may call (for hostHandledException); empty where the site has none.
struct FaultHost {
    vst2::HostCallback callback = nullptr;
    vst2::AEffect* effect = nullptr;
};

#ifdef VZ_FAULT_INJECTION
// What the test module exports for its tests to call.
#ifdef _WIN32
#define VZ_TEST_EXPORT __declspec(dllexport)
#else
#define VZ_TEST_EXPORT __attribute__((visibility("default")))
#endif

// Raises the fault armed for the site, once.
void injectFault(FaultSite site, const FaultHost& host = {});
// The log writer's hooks: a fault reached the writer; the writer holds its flag.
void noteShieldFault();
void whileShieldLogHeld();
// How far a test has moved the editor's clock on (ms).
std::uint64_t clockShiftMs();
#else
inline void injectFault(FaultSite, const FaultHost& = {}) {}
inline void noteShieldFault() {}
inline void whileShieldLogHeld() {}
inline std::uint64_t clockShiftMs() { return 0; }
#endif
