#include "parameter_engine.h"

#include "dsp/spatial_engine.h"
#include "state/factory_presets.h"

namespace {
std::uint8_t switchOn(float c) { return c >= 0.5f ? 1 : 0; }
}  // namespace

void writeEngineTarget(SpatialEngine& engine, int index, float c) {
    switch (index) {
        // The pair is coupled in the engine: each side hands over the other's effective value.
        case param::lowCrossover: engine.setCrossover(40.0f + 3960.0f * c, engine.crossover.highCrossoverHz); return;
        case param::highCrossover: engine.setCrossover(engine.crossover.lowCrossoverHz, 500.0f + 17500.0f * c); return;
        case param::subFrequency: engine.subMono.setFrequency(20.0f + 280.0f * c); return;
        case param::subMono: engine.subMono.enabled = switchOn(c); return;
        case param::dryWet: engine.output.dryWet = c; return;
        case param::master: engine.output.masterDb = 24.0f * c - 12.0f; return;
        case param::bypass: engine.output.bypass = switchOn(c); return;
        default: break;
    }
    if (index < param::firstBand || index >= param::dryWet) {
        return;
    }
    BandProcessor& band = engine.bands[(index - param::firstBand) / param::bandStride];
    switch ((index - param::firstBand) % param::bandStride) {
        case param::width: band.width = 2.0f * c; break;
        case param::depth: band.depth = c; break;
        case param::spread: band.spread = c; break;
        case param::phase: band.phaseRecovery = c; break;   // the value itself, not a switch
        case param::gravity: band.gravity = 2.0f * c - 1.0f; break;
        case param::solo: band.solo = switchOn(c); break;
        case param::mute: band.mute = switchOn(c); break;
        default: break;
    }
}

void readEngineValues(const SpatialEngine& engine, float (&values)[parameterCount]) {
    values[param::lowCrossover] = (engine.crossover.lowCrossoverHz - 40.0f) / 3960.0f;
    values[param::highCrossover] = (engine.crossover.highCrossoverHz - 500.0f) / 17500.0f;
    values[param::subFrequency] = (engine.subMono.monoHz - 20.0f) / 280.0f;
    values[param::subMono] = engine.subMono.enabled != 0 ? 1.0f : 0.0f;
    for (int b = 0; b < 3; ++b) {
        const BandProcessor& band = engine.bands[b];
        values[param::bandParameter(b, param::width)] = band.width / 2.0f;
        values[param::bandParameter(b, param::depth)] = band.depth;
        values[param::bandParameter(b, param::spread)] = band.spread;
        values[param::bandParameter(b, param::phase)] = band.phaseRecovery;
        values[param::bandParameter(b, param::gravity)] = (band.gravity + 1.0f) / 2.0f;
        values[param::bandParameter(b, param::solo)] = band.solo != 0 ? 1.0f : 0.0f;
        values[param::bandParameter(b, param::mute)] = band.mute != 0 ? 1.0f : 0.0f;
    }
    values[param::dryWet] = engine.output.dryWet;
    values[param::master] = (engine.output.masterDb + 12.0f) / 24.0f;
    values[param::bypass] = engine.output.bypass != 0 ? 1.0f : 0.0f;
    values[param::slotAB] = 0.0f;   // the caller's: the slot in use
}

float engineReadingFor(const SpatialEngine& engine, int index) {
    switch (index) {
        case param::lowCrossover: return engine.crossover.lowCrossoverHz;
        case param::highCrossover: return engine.crossover.highCrossoverHz;
        case param::subFrequency: return engine.subMono.monoHz;
        case param::master: return engine.output.masterDb;
        default: return 0.0f;
    }
}

void presetParameterValues(const FactoryPreset& preset, PresetValue (&values)[presetValueCount]) {
    int n = 0;
    auto put = [&](int index, float v) { values[n++] = {index, clampNormalised(v)}; };
    put(param::dryWet, preset.dryWet);
    put(param::lowCrossover, (preset.lowCrossoverHz - 40.0f) / 3960.0f);
    put(param::highCrossover, (preset.highCrossoverHz - 500.0f) / 17500.0f);
    put(param::subFrequency, (preset.subMonoHz - 20.0f) / 280.0f);
    put(param::subMono, preset.subMonoEnabled != 0 ? 1.0f : 0.0f);
    for (int b = 0; b < 3; ++b) {
        const FactoryPreset::Band& band = preset.bands[b];
        put(param::bandParameter(b, param::width), band.width);
        put(param::bandParameter(b, param::depth), band.depth);
        put(param::bandParameter(b, param::spread), band.spread);
        put(param::bandParameter(b, param::phase), band.phaseRecovery);
        put(param::bandParameter(b, param::gravity), (band.gravity + 1.0f) / 2.0f);
    }
    put(param::master, (preset.masterDb + 12.0f) / 24.0f);
}
