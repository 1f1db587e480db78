#include "plugin/widener_plugin.h"
#include "state/parameter_engine.h"

void WidenerPlugin::applyParameter(int index, float v) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(parameterCount)) {
        return;
    }
    const float c = clampNormalised(v);
    paramValues[index] = c;
    if (index == param::slotAB) {
        switchSlot(c >= 0.5f);
        refreshParameterValues();
        return;
    }
    // The engine glides towards the new target by itself; nothing is snapped here.
    writeEngineTarget(engine, index, c);
}

void WidenerPlugin::setParameterAutomated(int index, float v) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(parameterCount)) {
        return;
    }
    // As applyParameter clamps, so the host hears the value that was stored (a NaN gives 1).
    const float c = clampNormalised(v);
    applyParameter(index, c);
    if (hostCallback != nullptr && effect != nullptr) {
        hostCallback(effect, vst2::audioMasterAutomate, index, 0, nullptr, c);
    }
}

bool WidenerPlugin::setParameterFromDisplayValue(int index, float x) {
    const std::optional<float> v = normalisedFromDisplayValue(index, x);
    if (!v) {
        return false;
    }
    setParameterAutomated(index, *v);
    saveSessionVault();
    return true;
}

void WidenerPlugin::refreshParameterValues() {
    float values[parameterCount];
    readEngineValues(engine, values);
    values[param::slotAB] = static_cast<float>(slots.currentSlot.load());
    for (int i = 0; i < parameterCount; ++i) {
        paramValues[i] = values[i];
    }
}

void WidenerPlugin::parameterDisplay(int index, char (&text)[parameterTextBytes]) const {
    formatParameterDisplay(index, paramValues[index], engineReadingFor(engine, index), text);
}
