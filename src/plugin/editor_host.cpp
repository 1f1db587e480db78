#include "plugin/editor_host.h"

#include <algorithm>

#include "dsp/engine/listen_mode.h"
#include "editor/editor_glue.h"
#include "plugin/widener_plugin.h"
#include "state/factory_presets.h"

#ifdef _WIN32
#include "canvas/canvas_gdiplus.h"
#else
// cairo needs no start: the token only says that drawing is available.
namespace {
std::uintptr_t startDrawing() { return 1; }
void stopDrawing(std::uintptr_t) {}
}  // namespace
#endif

std::unique_ptr<EditorLink> makeEditorHost(WidenerPlugin& plugin) {
    return std::make_unique<EditorHost>(plugin);
}

EditorHost::EditorHost(WidenerPlugin& instance) : plugin(instance) {
    drawingToken = startDrawing();
    updateClient.identify();
    // The meter has been set up with the instance: the particles start scattered.
    fieldStartsSeen = plugin.engine.meter.freshStarts;
    field.scatter();
}

EditorHost::~EditorHost() {
    // The window and what it drew first; the drawing library last, after everything drawn
    // with it.
    close();
    stopDrawing(drawingToken);
    drawingToken = 0;
}

std::intptr_t EditorHost::open(void* parentWindow) {
    if (parentWindow == nullptr) {
        return 0;
    }
    close();   // a second open without a close: one window per instance
    session = std::make_unique<EditorSession>(state, *this);
    if (!openEditorWindow(*session, parentWindow)) {
        session.reset();
        return 0;
    }
    return 1;
}

void EditorHost::close() {
    if (session) {
        closeEditorWindow(*session);
        releaseEditorResources(*session);
        session.reset();
    }
    window.store(nullptr);
}

bool EditorHost::takeHostKey(std::int32_t character, std::intptr_t vstKey, std::int32_t modifiers) {
    return session && ::takeHostKey(*session, character, vstKey, modifiers);
}

void EditorHost::invalidate() {
    repaintRequested.store(true);
    repaintEditorWindow(window.load());
}

void EditorHost::idle() {
    if (session) {
        idleEditorWindow(*session);
    }
}

ConsoleView EditorHost::view() {
    catchUpField();
    ConsoleView view;
    for (int i = 0; i < parameterCount; ++i) {
        view.paramValues[i] = plugin.paramValues[i];
    }
    const SpatialControls& controls = plugin.engine.controls;
    for (int b = 0; b < 3; ++b) {
        const BandControls& band = controls.bands[b];
        view.bands[b] = {band.width,   band.depth,     band.spread,   band.phaseRecovery,
                         band.gravity, band.solo != 0, band.mute != 0};
    }
    view.lowCrossoverHz = controls.crossover.lowCrossoverHz;
    view.highCrossoverHz = controls.crossover.highCrossoverHz;
    view.subMonoHz = controls.subMono.monoHz;
    view.subMonoEnabled = controls.subMono.enabled != 0;
    view.dryWet = controls.output.dryWet;
    view.masterDb = controls.output.masterDb;
    view.bypass = controls.output.bypass != 0;
    view.currentProgram = plugin.currentProgram;
    view.presetName =
        factoryPresets[std::clamp<int>(view.currentProgram, 0, factoryPresetCount - 1)].name;
    view.currentSlot = plugin.slots.currentSlot;
    view.shieldTripped = plugin.shieldTripped != 0;
    view.vaultAvailable = plugin.vaultAvailable != 0;
    view.listening = listenSwitches();
    view.update = updateStatus();
    view.particles = &field.particles;
    return view;
}

ConsolePort::Readings EditorHost::readings() const {
    const SpatialMeter& meter = plugin.engine.meter;
    return {meter.peakLeft, meter.peakRight, meter.correlation, plugin.sleeping != 0};
}

void EditorHost::animate() {
    catchUpField();
    SpatialMeter& meter = plugin.engine.meter;
    meter.animate();
    // What the audio thread measured, handed over as plain levels.
    static_assert(meterBandCount == fieldBandCount);
    FieldLevels in, out;
    for (int b = 0; b < fieldBandCount; ++b) {
        in[b] = meter.inputLevel[b];
        out[b] = meter.outputLevel[b];
    }
    field.animate(in, out);
}

void EditorHost::catchUpField() {
    const std::uint32_t starts = plugin.engine.meter.freshStarts;
    if (starts != fieldStartsSeen) {
        fieldStartsSeen = starts;
        field.scatter();
    }
}

float EditorHost::parameter(std::int32_t index) const { return plugin.paramValues[index].load(); }
void EditorHost::setParameterAutomated(std::int32_t index, float v) {
    plugin.setParameterAutomated(index, v);
}
bool EditorHost::setParameterFromDisplayValue(std::int32_t index, float x) {
    return plugin.setParameterFromDisplayValue(index, x);
}
void EditorHost::saveSessionVault() { plugin.saveSessionVault(); }
bool EditorHost::restoreSessionVault() { return plugin.restoreSessionVault(); }
std::int32_t EditorHost::currentProgram() const { return plugin.currentProgram; }
void EditorHost::changeProgram(std::int32_t program) { plugin.changeProgramFromEditor(program); }
void EditorHost::copySlot() { plugin.copySlot(); }
bool EditorHost::shieldTripped() const { return plugin.shieldTripped != 0; }
void EditorHost::resetShield() { plugin.resetShield(); }
bool EditorHost::updateAvailable() const {
    return updateStatus().state == BadgeState::UpdateAvailable;
}
ListenSwitches EditorHost::listenSwitches() const {
    const std::uint8_t mode = plugin.listenMode;
    return {(mode & listen::mono) != 0, (mode & listen::delta) != 0};
}
void EditorHost::setListenSwitches(ListenSwitches on) {
    // One store, so the audio thread's next block sees both switches as the console does.
    plugin.listenMode = static_cast<std::uint8_t>((on.mono ? listen::mono : 0) | (on.delta ? listen::delta : 0));
}
float EditorHost::lowCrossoverHz() const { return plugin.engine.controls.crossover.lowCrossoverHz; }
float EditorHost::highCrossoverHz() const {
    return plugin.engine.controls.crossover.highCrossoverHz;
}

EditPoint EditorHost::editPoint() const {
    EditPoint point;
    plugin.readParameterValues(point.values);
    point.program = plugin.currentProgram;
    point.slotA = plugin.slots.slotA.load();
    point.slotB = plugin.slots.slotB.load();
    return point;
}

void EditorHost::moveEdit(const EditPoint& from, const EditPoint& to) {
    const auto moved = [&](int i) { return from.values[i] != to.values[i]; };
    // The slot first: a switch keeps the live settings in the slot it leaves and brings back
    // the other's, which the values below then find in place.
    if (moved(param::slotAB)) {
        plugin.setParameterAutomated(param::slotAB, to.values[param::slotAB]);
    }
    if (from.slotA != to.slotA) {
        plugin.slots.slotA.store(to.slotA);
    }
    if (from.slotB != to.slotB) {
        plugin.slots.slotB.store(to.slotB);
    }
    // Twice: a crossover set while its partner still holds the other end of the step may be
    // pushed or held by it; the second pass finds the pair in reach.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < parameterCount; ++i) {
            if (i != param::slotAB && moved(i) && plugin.paramValues[i] != to.values[i]) {
                plugin.setParameterAutomated(i, to.values[i]);
            }
        }
    }
    if (from.program != to.program) {
        plugin.currentProgram = to.program;   // the name shown; the values came above
    }
    plugin.saveSessionVault();
}

void EditorHost::editorSizeChanged(int width, int height) {
    rect.right = static_cast<std::int16_t>(width);
    rect.bottom = static_cast<std::int16_t>(height);
}

void EditorHost::askHostToResize(int width, int height) {
    if (plugin.hostCallback != nullptr && plugin.effect != nullptr) {
        plugin.hostCallback(plugin.effect, vst2::audioMasterSizeWindow, width, height, nullptr,
                            0.0f);
    }
}

void EditorHost::windowChanged(void* editorWindow) { window.store(editorWindow); }

// The client's last finished check, read as the painters read it: the state without a lock,
// the versions from a copy taken under the client's own.
UpdateStatus EditorHost::updateStatus() const {
    UpdateStatus status;
    switch (updateClient.currentState()) {
        case VeloraUpdateShield::UpdateState::UpToDate: status.state = BadgeState::UpToDate; break;
        case VeloraUpdateShield::UpdateState::UpdateAvailable:
            status.state = BadgeState::UpdateAvailable;
            break;
        case VeloraUpdateShield::UpdateState::CheckFailed:
            status.state = BadgeState::CheckFailed;
            break;
        default: status.state = BadgeState::Idle; break;
    }
    const VeloraUpdateShield::UpdateInfo info = updateClient.copyInfo();
    status.installedVersion =
        info.installedVersion.empty() ? plugin.pluginVersion : info.installedVersion;
    status.latestVersion = info.latestVersion;
    return status;
}
