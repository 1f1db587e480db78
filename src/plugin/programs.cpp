/*
 * Loads factory presets and passes slot changes on to the slot store. A loaded value goes both to
 * paramValues and to the engine's targets, so the two agree; the editor's way in then also reports
 * the values to the host and saves them.
 */
#include "plugin/widener_plugin.h"
#include "state/factory_presets.h"
#include "state/parameter_engine.h"

void WidenerPlugin::loadProgram(int index) {
    // As unsigned, -1 becomes 4294967295, so one comparison turns away negative indexes too.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(factoryPresetCount)) {
        return;
    }
    currentProgram = index;
    // Solo, mute and bypass are not part of a preset: a program load turns them off.
    for (int b = 0; b < 3; ++b) {
        for (const int offset : {param::solo, param::mute}) {
            const int i = param::bandParameter(b, offset);
            paramValues[i] = 0.0f;
            writeEngineTarget(engine.controls, i, 0.0f);
        }
    }
    paramValues[param::bypass] = 0.0f;
    writeEngineTarget(engine.controls, param::bypass, 0.0f);

    PresetValue values[presetValueCount];
    presetParameterValues(factoryPresets[index], values);
    for (const PresetValue& p : values) {
        paramValues[p.index] = p.value;
        writeEngineTarget(engine.controls, p.index, p.value);
    }
    resetEngineState();
}

void WidenerPlugin::switchSlot(bool toB) { slots.switchTo(toB, engine.controls); }

void WidenerPlugin::copySlot() { slots.copyCurrent(engine.controls); }

void WidenerPlugin::changeProgramFromEditor(int index) {
    loadProgram(index);
    // loadProgram tells the host nothing, so each value is set again through the path that does.
    for (int i = 0; i < parameterCount; ++i) {
        setParameterAutomated(i, paramValues[i]);
    }
    saveSessionVault();
}
