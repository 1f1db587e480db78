// The test module's exports that reach into an instance (VZ_FAULT_INJECTION only): the shield
// flag, the editor's state, the meter and the particles, and the update request's test
// settings. The fault points themselves are testing/fault_points.cpp.
#include "plugin/fault_injection.h"

#ifdef VZ_FAULT_INJECTION   // the file is empty in any other build

#include <algorithm>
#include <cstdint>

#include "editor/editor_session.h"
#include "editor/particle_field.h"
#include "plugin/effect_descriptor.h"
#include "plugin/widener_plugin.h"

#include "plugin/editor_host.h"

#ifdef _WIN32
#include <cstring>
#include <mutex>
#include <string>

#include "update/update_request.h"
#endif

namespace {

EditorHost* editorHostOf(const WidenerPlugin* plugin) {
    return plugin != nullptr ? static_cast<EditorHost*>(plugin->editorLink.get()) : nullptr;
}
EditorState* keptStateOf(const WidenerPlugin* plugin) {
    EditorHost* host = editorHostOf(plugin);
    return host != nullptr ? &host->state : nullptr;
}
const EditorSession* sessionOf(const WidenerPlugin* plugin) {
    const EditorHost* host = editorHostOf(plugin);
    return host != nullptr ? host->session.get() : nullptr;
}
bool windowOpen(const WidenerPlugin* plugin) {
    const EditorHost* host = editorHostOf(plugin);
    return host != nullptr && host->window.load() != nullptr;
}
// The editor's particles, scattered first if the meter started afresh since (a particle a
// test places stays where it is put until the next fresh start).
ParticleField* fieldOf(const WidenerPlugin* plugin) {
    EditorHost* host = editorHostOf(plugin);
    if (host == nullptr) {
        return nullptr;
    }
    host->catchUpField();
    return &host->field;
}

#ifdef _WIN32
std::mutex updateFlowMutex;
std::string updatePublisher;   // empty: the build's own
std::string lastOpenedPage;
int openedPageCount = 0;

void recordOpenedPage(const char* url) {
    std::lock_guard<std::mutex> lock(updateFlowMutex);
    lastOpenedPage = url != nullptr ? url : "";
    ++openedPageCount;
}
#endif

}  // namespace

#ifdef _WIN32
void adjustUpdateFlow(VeloraUpdateShield::UpdateFlow& flow) {
    std::lock_guard<std::mutex> lock(updateFlowMutex);
    if (!updatePublisher.empty()) {
        flow.publisherSha256 = updatePublisher;
    }
    flow.openPage = recordOpenedPage;
}
#endif

extern "C" {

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
    static const EditorState neverOpened;
    const EditorState* kept = keptStateOf(plugin);
    const EditorState& e = kept != nullptr ? *kept : neverOpened;
    const EditorSession* s = sessionOf(plugin);
    EditorProbe p{windowOpen(plugin) ? 1 : 0,
                  s != nullptr && s->timerRunning ? 1 : 0,
                  s != nullptr ? (s->staticLayer.dib != nullptr ? 1 : 0) + (s->compositionLayer.dib != nullptr ? 1 : 0)
                               : 0,
                  s != nullptr ? static_cast<int>(s->knobCache.size()) : 0,
                  s != nullptr ? s->paintCount : 0u,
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
                  e.knobHover,
                  s != nullptr ? s->hostWidth : 0,
                  s != nullptr ? s->hostHeight : 0};
    for (std::size_t i = 0; i < e.valueEntry.text.size() && i + 1 < sizeof p.entryText; ++i) {
        p.entryText[i] = static_cast<char>(e.valueEntry.text[i]);
    }
    *probe = p;
}
VZ_TEST_EXPORT void vzFaultInjectionSetMeter(vst2::AEffect* effect, float peakLeft, float peakRight,
                                             float correlation) {
    if (WidenerPlugin* plugin = instanceOf(effect)) {
        plugin->engine.meter.peakLeft = peakLeft;
        plugin->engine.meter.peakRight = peakRight;
        plugin->engine.meter.correlation = correlation;
    }
}
VZ_TEST_EXPORT void vzFaultInjectionSetEditorValue(vst2::AEffect* effect, int which, float value) {
    EditorState* kept = keptStateOf(instanceOf(effect));
    if (kept == nullptr) {
        return;
    }
    EditorState& e = *kept;
    switch (static_cast<EditorValue>(which)) {
        case EditorValue::linkWidths: e.linkWidths = value != 0.0f; break;
        case EditorValue::correlationDisplay: e.correlationDisplay = value; break;
        case EditorValue::meterLevelLeft: e.meterLevelLeft = value; break;
        case EditorValue::meterLevelRight: e.meterLevelRight = value; break;
        case EditorValue::dragTarget: e.dragTarget = static_cast<int>(value); break;
        case EditorValue::updateAvailable:
            editorHostOf(instanceOf(effect))->updateClient.state.store(updateStateFor(value));
            break;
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
    ParticleField* field = fieldOf(instanceOf(effect));
    if (field == nullptr || index < 0 || index >= fieldParticleCount) {
        return;
    }
    FieldParticle& p = field->particles[index];
    p.x = x;
    p.y = y;
    p.size = size;
    p.brightness = brightness;
    p.followsOutput = static_cast<std::uint8_t>(followsOutput != 0 ? 1 : 0);
}
}

#endif  // VZ_FAULT_INJECTION
