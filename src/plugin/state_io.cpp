#include "platform/ansi_text.h"
#include "plugin/editor_link.h"
#include "plugin/effect_identity.h"
#include "plugin/widener_plugin.h"
#include "state/factory_presets.h"
#include "state/session_vault.h"
#include "state/state_snapshot.h"
#include "state/state_text.h"

namespace {

// A stored state holds the values that were live when it was saved and the slot then in use.
// Handing SlotAB to applyParameter after the other values, as the index order would, switches
// slots after the live values are in: they would go into the slot being left and the other
// slot's older settings would replace them. So the stored slot is selected first (the live
// settings of the slot being left stay in it) and the values are then applied into it.
void applyStoredState(WidenerPlugin& plugin, const StoredState& state) {
    if (state.program) {
        plugin.currentProgram = *state.program;
    }
    if (const std::optional<float>& slot = state.values[param::slotAB]) {
        plugin.applyParameter(param::slotAB, *slot);   // the slot's settings at their recalled values
    }
    for (int i = 0; i < param::slotAB; ++i) {
        if (const std::optional<float>& v = state.values[i]) {
            plugin.applyParameter(i, *v);
        }
    }
    plugin.paramValues[param::slotAB] = static_cast<float>(plugin.slots.currentSlot.load());
    plugin.engine.snapSmoothing();   // the loaded values take effect at once, without gliding
}

}  // namespace

std::string WidenerPlugin::buildStateText() const {
    float values[parameterCount];
    readParameterValues(values);
    return ::buildStateText(currentProgram, values);
}

bool WidenerPlugin::applyStateText(const char* text, std::size_t length) {
    const std::optional<StoredState> state = readStateText(text, length);
    if (!state) {
        return false;
    }
    applyStoredState(*this, *state);
    return true;
}

bool WidenerPlugin::applyStateBinary(const void* data, std::size_t length) {
    const std::optional<StoredState> state = readStateBinary(data, length);
    if (!state) {
        return false;
    }
    applyStoredState(*this, *state);
    return true;
}

bool WidenerPlugin::saveSessionVault() {
    const std::string text = buildStateText();
    if (text.empty() || pluginName.empty()) {
        return false;
    }
    if (!writeSessionVault(sessionVaultPath(pluginName), text)) {
        return false;
    }
    vaultAvailable = 1;
    return true;
}

bool WidenerPlugin::restoreSessionVault() {
    const std::optional<std::string> text = readSessionVault(sessionVaultPath(effectName));
    if (!text) {
        return false;
    }
    if (!applyStateText(text->data(), text->size())) {
        return false;
    }
    invalidateEditor(*this);
    return true;
}

std::string WidenerPlugin::buildStateSnapshotJson() const {
    float values[parameterCount];
    readParameterValues(values);
    int program = currentProgram;
    program = program < 0 ? 0 : (program >= factoryPresetCount ? factoryPresetCount - 1 : program);
    const std::string preset = toAnsiText(factoryPresets[program].name);
    return ::buildStateSnapshotJson(
        {effectName, effectVersionText, engine.controls.sampleRate, preset, values});
}
