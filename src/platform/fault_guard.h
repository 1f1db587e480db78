#pragma once

#include <cstdint>

// A scope that no fault or exception leaves: the host's process must survive whatever
// happens inside the effect. On Windows it catches hardware faults (access violations,
// division by zero, stack overflow, ...) and escaping C++ exceptions; elsewhere it catches
// escaping C++ exceptions and leaves signals to the host.

// A caught fault as the guard saw it on the faulting thread.
struct FaultRecord {
    std::uint32_t code = 0;        // the system's exception code; any C++ exception is cppExceptionCode
    std::uint64_t address = 0;     // where it was raised
    std::uint64_t threadId = 0;    // the system's identifier of the faulting thread
};

constexpr std::uint32_t cppExceptionCode = 0xE06D7363;
constexpr std::uint32_t stackOverflowCode = 0xC00000FD;

// Told once per caught fault, on the faulting thread, while the faulted frames still exist
// (a stack overflow is told after the guard has the stack back). Must not raise.
using FaultReporter = void (*)(const char* component, const FaultRecord& fault);

// Runs work(context) inside the guard. True when it returned normally; false when a fault
// was caught, in which case report has been told and, after a stack overflow, the thread's
// stack guard page is back. A hardware fault returns here without running the destructors
// of the abandoned frames; a C++ exception unwinds them as the language does.
bool runGuarded(const char* component, FaultReporter report, void (*work)(void*), void* context);

template <typename Work>
bool runGuarded(const char* component, FaultReporter report, Work& work) {
    return runGuarded(component, report, [](void* w) { (*static_cast<Work*>(w))(); }, &work);
}

// The calling thread's identifier as the fault record carries it.
std::uint64_t currentThreadId();
