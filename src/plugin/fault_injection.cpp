// The test module's fault injection (VZ_FAULT_INJECTION only) and the exports through
// which a test arms it.
#include "plugin/fault_injection.h"

#ifdef VZ_FAULT_INJECTION   // the file is empty in any other build

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "plugin/effect_descriptor.h"
#include "plugin/widener_plugin.h"

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#include <mutex>
#include <string>

#include "update/update_request.h"
#define VZ_TEST_EXPORT __declspec(dllexport)
#else
#define VZ_TEST_EXPORT __attribute__((visibility("default")))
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

void raise(FaultKind kind, WidenerPlugin* plugin) {
    switch (kind) {
    case FaultKind::none:
        break;
    case FaultKind::accessViolation:
        *nullTarget = 1;
        break;
    case FaultKind::integerDivideByZero: {
        volatile int dividend = 1;
        volatile int quotient = dividend / divisor;
        (void)quotient;
        break;
    }
    case FaultKind::cppException:
        throw std::runtime_error("injected");
    case FaultKind::stackOverflow:
        (void)recurse(0);
        break;
    case FaultKind::unknownCode:
#ifdef _WIN32
        RaiseException(0xC0000409, 0, 0, nullptr);
#endif
        break;
    case FaultKind::hostHandledException:
        if (plugin != nullptr && plugin->hostCallback != nullptr) {
            plugin->hostCallback(plugin->effect, vst2::audioMasterAutomate, -1, 0, nullptr, 0.0f);
        }
        break;
    }
}

}  // namespace

void injectFault(FaultSite site, WidenerPlugin* plugin) {
    raise(static_cast<FaultKind>(armed[static_cast<int>(site)].exchange(0)), plugin);
}

void noteShieldFault() { faultsSeen.fetch_add(1); }

std::uint64_t clockShiftMs() { return clockShift.load(); }

#ifdef _WIN32
namespace {
std::mutex updateFlowMutex;
std::string updatePublisher;   // empty: the build's own
std::string lastOpenedPage;
int openedPageCount = 0;

void recordOpenedPage(const char* url) {
    std::lock_guard<std::mutex> lock(updateFlowMutex);
    lastOpenedPage = url != nullptr ? url : "";
    ++openedPageCount;
}
}  // namespace

void adjustUpdateFlow(VeloraUpdateShield::UpdateFlow& flow) {
    std::lock_guard<std::mutex> lock(updateFlowMutex);
    if (!updatePublisher.empty()) {
        flow.publisherSha256 = updatePublisher;
    }
    flow.openPage = recordOpenedPage;
}
#endif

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

// What the editor's RESET ENGINE button does, and the flag its banner shows.
VZ_TEST_EXPORT void vzFaultInjectionResetShield(vst2::AEffect* effect) {
    if (WidenerPlugin* plugin = instanceOf(effect)) {
        plugin->resetShield();
    }
}
VZ_TEST_EXPORT int vzFaultInjectionShieldTripped(vst2::AEffect* effect) {
    const WidenerPlugin* plugin = instanceOf(effect);
    return plugin != nullptr && plugin->shieldTripped != 0 ? 1 : 0;
}

// The editor's state as a test sees it, and the readings and values a test holds still.
VZ_TEST_EXPORT void vzFaultInjectionEditorProbe(vst2::AEffect* effect, EditorProbe* probe) {
    const WidenerPlugin* plugin = instanceOf(effect);
    if (plugin == nullptr || probe == nullptr) {
        return;
    }
    const EditorState& e = plugin->editor;
    EditorProbe p{plugin->editorWindow.load() != nullptr ? 1 : 0,
                         e.timerRunning ? 1 : 0,
                         (e.staticLayer.dc != nullptr ? 1 : 0) + (e.compositionLayer.dc != nullptr ? 1 : 0),
                         static_cast<int>(e.knobCache.size()),
                         e.paintCount,
                         e.wasAnimating ? 1 : 0,
                         e.compact ? 1 : 0,
                         e.scale,
                         e.meterLevelLeft,
                         e.meterLevelRight,
                         e.correlationDisplay,
                         e.dragTarget,
                         e.linkWidths ? 1 : 0,
                         e.valueEntry.target,
                         {},
                         e.headerButtonHover,
                         e.knobHover};
    for (std::size_t i = 0; i < e.valueEntry.text.size() && i + 1 < sizeof p.entryText; ++i) {
        p.entryText[i] = static_cast<char>(e.valueEntry.text[i]);
    }
    *probe = p;
}
// Moves the editor's clock on, as if that much time had passed.
VZ_TEST_EXPORT void vzFaultInjectionAdvanceClock(unsigned milliseconds) { clockShift.fetch_add(milliseconds); }
VZ_TEST_EXPORT void vzFaultInjectionSetMeter(vst2::AEffect* effect, float peakLeft, float peakRight,
                                             float correlation) {
    if (WidenerPlugin* plugin = instanceOf(effect)) {
        plugin->engine.meter.peakLeft = peakLeft;
        plugin->engine.meter.peakRight = peakRight;
        plugin->engine.meter.correlation = correlation;
    }
}
VZ_TEST_EXPORT void vzFaultInjectionSetEditorValue(vst2::AEffect* effect, int which, float value) {
    WidenerPlugin* plugin = instanceOf(effect);
    if (plugin == nullptr) {
        return;
    }
    EditorState& e = plugin->editor;
    switch (static_cast<EditorValue>(which)) {
        case EditorValue::linkWidths: e.linkWidths = value != 0.0f; break;
        case EditorValue::correlationDisplay: e.correlationDisplay = value; break;
        case EditorValue::meterLevelLeft: e.meterLevelLeft = value; break;
        case EditorValue::meterLevelRight: e.meterLevelRight = value; break;
        case EditorValue::dragTarget: e.dragTarget = static_cast<int>(value); break;
    }
}
#ifdef _WIN32
// The publisher whose updaters the update request starts (a test's own; null or empty: the
// build's), and how many web pages the request opened since the last call, the last of
// them copied into page (bytes with its terminator).
VZ_TEST_EXPORT void vzFaultInjectionUpdatePublisher(const char* sha256) {
    std::lock_guard<std::mutex> lock(updateFlowMutex);
    updatePublisher = sha256 != nullptr ? sha256 : "";
}
VZ_TEST_EXPORT int vzFaultInjectionOpenedPages(char* page, int bytes) {
    std::lock_guard<std::mutex> lock(updateFlowMutex);
    if (page != nullptr && bytes > 0) {
        const std::size_t n = std::min(lastOpenedPage.size(), static_cast<std::size_t>(bytes - 1));
        std::memcpy(page, lastOpenedPage.data(), n);
        page[n] = '\0';
    }
    const int count = openedPageCount;
    openedPageCount = 0;
    lastOpenedPage.clear();
    return count;
}
#endif
// One particle of the spatial field, placed where the test wants it.
VZ_TEST_EXPORT void vzFaultInjectionSetParticle(vst2::AEffect* effect, int index, float x, float y, float size,
                                                float brightness, int followsOutput) {
    WidenerPlugin* plugin = instanceOf(effect);
    if (plugin == nullptr || index < 0 || index >= fieldParticleCount) {
        return;
    }
    FieldParticle& p = plugin->engine.meter.particles[index];
    p.x = x;
    p.y = y;
    p.size = size;
    p.brightness = brightness;
    p.followsOutput = static_cast<std::uint8_t>(followsOutput != 0 ? 1 : 0);
}
}

#endif  // VZ_FAULT_INJECTION
