#include "platform/fault_guard.h"

#include <sys/syscall.h>
#include <unistd.h>

// Here only C++ exceptions are caught: a hardware fault arrives as a signal, and signal
// handling belongs to the host process. The C++ run-time does not keep where an exception
// was thrown once it is caught, so the record names the guarded work instead.
bool runGuarded(const char* component, FaultReporter report, void (*work)(void*), void* context) {
    try {
        work(context);
        return true;
    } catch (...) {
        report(component, FaultRecord{cppExceptionCode, reinterpret_cast<std::uintptr_t>(work), currentThreadId()});
        return false;
    }
}

std::uint64_t currentThreadId() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }
