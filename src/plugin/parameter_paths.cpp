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
    const float highBeforeHz = engine.controls.crossover.highCrossoverHz;
    writeEngineTarget(engine.controls, index, c);
    // A low crossover that pushes the high one up (or lets it stay where it was pushed) moves
    // the effective high crossover; X_High follows it, so getParameter and a saved state say
    // what is heard and a reloaded state sounds the same.
    if (index == param::lowCrossover && engine.controls.crossover.highCrossoverHz != highBeforeHz) {
        float values[parameterCount];
        readEngineValues(engine.controls, values);
        paramValues[param::highCrossover] = values[param::highCrossover];
    }
}

void WidenerPlugin::setParameterFromHost(int index, float v) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(parameterCount)) {
        return;
    }
    float before[parameterCount];
    readParameterValues(before);
    applyParameter(index, v);
    tellHostWhatFollowed(index, before);
}

void WidenerPlugin::tellHostWhatFollowed(int index, const float (&before)[parameterCount]) {
    if (hostCallback == nullptr || effect == nullptr) {
        return;
    }
    bool anyMoved = false;
    for (int i = 0; i < parameterCount; ++i) {
        const float now = paramValues[i];
        // The host knows the value it set; the others it learns one by one, since hosts that
        // re-read nothing on a display update (Ardour among them) still take each of these.
        // A host that answers with setParameter sets what the plug-in already holds, so
        // nothing follows again.
        if (i != index && now != before[i]) {
            anyMoved = true;
            hostCallback(effect, vst2::audioMasterAutomate, i, 0, nullptr, now);
        }
    }
    if (anyMoved) {
        hostCallback(effect, vst2::audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    }
}

void WidenerPlugin::setParameterAutomated(int index, float v) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(parameterCount)) {
        return;
    }
    // As applyParameter clamps, so the host hears the value that was stored (a NaN gives 1).
    const float c = clampNormalised(v);
    float before[parameterCount];
    readParameterValues(before);
    applyParameter(index, c);
    if (hostCallback != nullptr && effect != nullptr) {
        hostCallback(effect, vst2::audioMasterAutomate, index, 0, nullptr, c);
    }
    tellHostWhatFollowed(index, before);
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

void WidenerPlugin::readParameterValues(float (&values)[parameterCount]) const {
    for (int i = 0; i < parameterCount; ++i) {
        values[i] = paramValues[i];
    }
}

void WidenerPlugin::refreshParameterValues() {
    float values[parameterCount];
    readEngineValues(engine.controls, values);
    values[param::slotAB] = static_cast<float>(slots.currentSlot.load());
    for (int i = 0; i < parameterCount; ++i) {
        paramValues[i] = values[i];
    }
}

void WidenerPlugin::parameterDisplay(int index, char (&text)[parameterTextBytes]) const {
    formatParameterDisplay(index, paramValues[index], engineReadingFor(engine.controls, index),
                           text);
}
