// The fault-injection points of the test module (VZ_FAULT_INJECTION only) and the exports
// through which a test arms them.
#include "testing/fault_points.h"

#ifdef VZ_FAULT_INJECTION   // the file is empty in any other build

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// One armed fault per site; a thread that takes it raises it once.
std::atomic<int> armed[static_cast<int>(FaultSite::count)];
std::atomic<int> faultsSeen{0};
std::atomic<int> holdUntilFaults{0};
std::atomic<std::uint64_t> clockShift{0};

// Volatile so the compiler cannot see the fault coming and turn it into something else.
int* volatile nullTarget = nullptr;
volatile int divisor = 0;
volatile bool keepRecursing = true;

int recurse(int depth) {
    volatile char page[4096];
    page[depth % sizeof page] = static_cast<char>(depth);
    if (keepRecursing) {
        return recurse(depth + 1) + page[0];
    }
    return page[0];
}

void raise(FaultKind kind, const FaultHost& host) {
    switch (kind) {
        case FaultKind::none: break;
        case FaultKind::accessViolation: *nullTarget = 1; break;
        case FaultKind::integerDivideByZero: {
            volatile int dividend = 1;
            volatile int quotient = dividend / divisor;
            (void)quotient;
            break;
        }
        case FaultKind::cppException: throw std::runtime_error("injected");
        case FaultKind::stackOverflow: (void)recurse(0); break;
        case FaultKind::unknownCode:
#ifdef _WIN32
            RaiseException(0xC0000409, 0, 0, nullptr);
#endif
            break;
        case FaultKind::hostHandledException:
            if (host.callback != nullptr) {
                host.callback(host.effect, vst2::audioMasterAutomate, -1, 0, nullptr, 0.0f);
            }
            break;
    }
}

}   // namespace

void injectFault(FaultSite site, const FaultHost& host) {
    raise(static_cast<FaultKind>(armed[static_cast<int>(site)].exchange(0)), host);
}

void noteShieldFault() { faultsSeen.fetch_add(1); }

std::uint64_t clockShiftMs() { return clockShift.load(); }

// Keeps the writer's flag held until the armed number of faults has reached the writer (at
// most two seconds), so a test can make faults meet there.
void whileShieldLogHeld() {
    const int wanted = holdUntilFaults.exchange(0);
    const auto start = std::chrono::steady_clock::now();
    while (wanted > 0 && faultsSeen.load() < wanted &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        std::this_thread::yield();
    }
}

extern "C" {

// Arms one fault for a site (FaultSite and FaultKind values).
VZ_TEST_EXPORT void vzFaultInjectionArm(int site, int kind) {
    if (site >= 0 && site < static_cast<int>(FaultSite::count)) {
        armed[site].store(kind);
    }
}

// The next record's writer holds the log until this many faults in all have reached it.
VZ_TEST_EXPORT void vzFaultInjectionHoldLog(int faults) {
    faultsSeen.store(0);
    holdUntilFaults.store(faults);
}

// Moves the editor's clock on, as if that much time had passed.
VZ_TEST_EXPORT void vzFaultInjectionAdvanceClock(unsigned milliseconds) {
    clockShift.fetch_add(milliseconds);
}
}

#endif   // VZ_FAULT_INJECTION
