#include "editor/console_view_capture.h"

#include <algorithm>

#include "plugin/widener_plugin.h"
#include "state/factory_presets.h"

ConsoleView consoleViewOf(const WidenerPlugin& plugin) {
    ConsoleView view;
    for (int i = 0; i < parameterCount; ++i) {
        view.paramValues[i] = plugin.paramValues[i];
    }
    const SpatialEngine& engine = plugin.engine;
    for (int b = 0; b < 3; ++b) {
        const BandProcessor& band = engine.bands[b];
        view.bands[b] = {band.width, band.depth, band.spread, band.phaseRecovery, band.gravity, band.solo != 0,
                         band.mute != 0};
    }
    view.lowCrossoverHz = engine.crossover.lowCrossoverHz;
    view.highCrossoverHz = engine.crossover.highCrossoverHz;
    view.subMonoHz = engine.subMono.monoHz;
    view.subMonoEnabled = engine.subMono.enabled != 0;
    view.dryWet = engine.output.dryWet;
    view.masterDb = engine.output.masterDb;
    view.bypass = engine.output.bypass != 0;
    view.currentProgram = plugin.currentProgram;
    view.presetName = factoryPresets[std::clamp<int>(view.currentProgram, 0, factoryPresetCount - 1)].name;
    view.currentSlot = plugin.slots.currentSlot;
    view.shieldTripped = plugin.shieldTripped != 0;
    view.vaultAvailable = plugin.vaultAvailable != 0;
    view.update = updateStatusOf(plugin);
    view.editor = &plugin.editor;
    view.particles = &engine.meter.particles;
    return view;
}
