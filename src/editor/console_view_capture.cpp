/*
 * Builds the ConsoleView that a frame is drawn from, in one pass over the instance: plain values
 * are copied and flags become bools, while the editor state and the particles are only pointed at.
 */
#include "editor/console_view_capture.h"

#include <algorithm>

#include "plugin/widener_plugin.h"
#include "state/factory_presets.h"

ConsoleView consoleViewOf(const WidenerPlugin& plugin) {
    ConsoleView view;
    for (int i = 0; i < parameterCount; ++i) {
        view.paramValues[i] = plugin.paramValues[i];
    }
    const SpatialControls& controls = plugin.engine.controls;
    for (int b = 0; b < 3; ++b) {
        const BandControls& band = controls.bands[b];
        view.bands[b] = {band.width, band.depth, band.spread, band.phaseRecovery, band.gravity, band.solo != 0,
                         band.mute != 0};
    }
    view.lowCrossoverHz = controls.crossover.lowCrossoverHz;
    view.highCrossoverHz = controls.crossover.highCrossoverHz;
    view.subMonoHz = controls.subMono.monoHz;
    view.subMonoEnabled = controls.subMono.enabled != 0;
    view.dryWet = controls.output.dryWet;
    view.masterDb = controls.output.masterDb;
    view.bypass = controls.output.bypass != 0;
    view.currentProgram = plugin.currentProgram;
    // Only the table lookup is clamped: a program of -1 shows the first preset's name, while
    // view.currentProgram keeps -1.
    view.presetName = factoryPresets[std::clamp<int>(view.currentProgram, 0, factoryPresetCount - 1)].name;
    view.currentSlot = plugin.slots.currentSlot;
    view.shieldTripped = plugin.shieldTripped != 0;
    view.vaultAvailable = plugin.vaultAvailable != 0;
    view.update = updateStatusOf(plugin);
    // These two pointers lead into the plugin, so the view must not outlive it and sees later
    // changes through them.
    view.editor = &plugin.editor;
    view.particles = &plugin.engine.meter.particles;
    return view;
}
