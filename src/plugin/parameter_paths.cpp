#include "plugin/widener_plugin.h"
#include "state/parameter_engine.h"
#include "state/state_text.h"

void WidenerPlugin::applyParameter(int index, float v) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(parameterCount)) {
        return;
    }
    // The value a saved state will give back, so that what plays is what a reload plays.
    const float c = recalledValue(v);
    paramValues[index] = c;
    if (index == param::slotAB) {
        const bool switching = slots.currentSlot.load() != (c >= 0.5f ? 1 : 0);
        switchSlot(c >= 0.5f);
        refreshParameterValues();
        if (switching) {
            engine.snapSmoothing();   // the slot's settings sound at once, at their recalled values
        }
        return;
    }
    // The engine glides towards the new target by itself; nothing is snapped here.
    const float highBeforeHz = engine.controls.crossover.highCrossoverHz;
    writeEngineTarget(engine.controls, index, c);
    if (index != param::lowCrossover) {
        return;
    }
    // A low crossover that pushes the high one up moves the effective high crossover; X_High
    // follows it, so getParameter and a saved state say what is heard. X_High's value is then
    // written again after X_Low's, as a load writes them, so the pair is exactly what a
    // reload of the two values gives, also after the low crossover comes back down.
    if (engine.controls.crossover.highCrossoverHz != highBeforeHz) {
        float values[parameterCount];
        readEngineValues(engine.controls, values);
        paramValues[param::highCrossover] = recalledValue(values[param::highCrossover]);
    }
    writeEngineTarget(engine.controls, param::highCrossover, paramValues[param::highCrossover]);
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
    // As applyParameter takes it, so the host hears the value that was stored (a NaN gives 1).
    const float c = recalledValue(v);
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
    recallEngineValues(engine.controls, values);
    values[param::slotAB] = static_cast<float>(slots.currentSlot.load());
    for (int i = 0; i < parameterCount; ++i) {
        paramValues[i] = values[i];
    }
}

void WidenerPlugin::parameterDisplay(int index, char (&text)[parameterTextBytes]) const {
    formatParameterDisplay(index, paramValues[index], engineReadingFor(engine.controls, index),
                           text);
}
