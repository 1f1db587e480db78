#include "parameter_engine.h"

#include "dsp/spatial_engine.h"
#include "state/factory_presets.h"

namespace {
std::uint8_t switchOn(float c) { return c >= 0.5f ? 1 : 0; }
}  // namespace

void writeEngineTarget(SpatialEngine& engine, int index, float c) {
    const float e = engineValue(index, c);
    switch (index) {
        // The pair is coupled in the engine: each side hands over the other's effective value.
        case param::lowCrossover: engine.setCrossover(e, engine.crossover.highCrossoverHz); return;
        case param::highCrossover: engine.setCrossover(engine.crossover.lowCrossoverHz, e); return;
        case param::subFrequency: engine.subMono.setFrequency(e); return;
        case param::subMono: engine.subMono.enabled = switchOn(c); return;
        case param::dryWet: engine.output.dryWet = e; return;
        case param::master: engine.output.masterDb = e; return;
        case param::bypass: engine.output.bypass = switchOn(c); return;
        default: break;
    }
    if (index < param::firstBand || index >= param::dryWet) {
        return;
    }
    BandProcessor& band = engine.bands[(index - param::firstBand) / param::bandStride];
    switch ((index - param::firstBand) % param::bandStride) {
        case param::width: band.width = e; break;
        case param::depth: band.depth = e; break;
        case param::spread: band.spread = e; break;
        case param::phase: band.phaseRecovery = c; break;   // the value itself, not a switch
        case param::gravity: band.gravity = e; break;
        case param::solo: band.solo = switchOn(c); break;
        case param::mute: band.mute = switchOn(c); break;
        default: break;
    }
}

float engineReadingFor(const SpatialEngine& engine, int index) {
    switch (index) {
        case param::lowCrossover: return engine.crossover.lowCrossoverHz;
        case param::highCrossover: return engine.crossover.highCrossoverHz;
        case param::subFrequency: return engine.subMono.monoHz;
        case param::subMono: return engine.subMono.enabled != 0 ? 1.0f : 0.0f;
        case param::dryWet: return engine.output.dryWet;
        case param::master: return engine.output.masterDb;
        case param::bypass: return engine.output.bypass != 0 ? 1.0f : 0.0f;
        case param::slotAB: return 0.0f;   // the caller's: the slot in use
        default: break;
    }
    const BandProcessor& band = engine.bands[(index - param::firstBand) / param::bandStride];
    switch ((index - param::firstBand) % param::bandStride) {
        case param::width: return band.width;
        case param::depth: return band.depth;
        case param::spread: return band.spread;
        case param::phase: return band.phaseRecovery;
        case param::gravity: return band.gravity;
        case param::solo: return band.solo != 0 ? 1.0f : 0.0f;
        default: return band.mute != 0 ? 1.0f : 0.0f;
    }
}

void readEngineValues(const SpatialEngine& engine, float (&values)[parameterCount]) {
    for (int i = 0; i < parameterCount; ++i) {
        values[i] = normalisedFromEngine(i, engineReadingFor(engine, i));
    }
}

void presetParameterValues(const FactoryPreset& preset, PresetValue (&values)[presetValueCount]) {
    int n = 0;
    auto put = [&](int index, float v) { values[n++] = {index, clampNormalised(v)}; };
    // The table stores frequencies, gravity and master in engine units, the rest normalised.
    auto putEngine = [&](int index, float e) { put(index, normalisedFromEngine(index, e)); };
    put(param::dryWet, preset.dryWet);
    putEngine(param::lowCrossover, preset.lowCrossoverHz);
    putEngine(param::highCrossover, preset.highCrossoverHz);
    putEngine(param::subFrequency, preset.subMonoHz);
    put(param::subMono, preset.subMonoEnabled != 0 ? 1.0f : 0.0f);
    for (int b = 0; b < 3; ++b) {
        const FactoryPreset::Band& band = preset.bands[b];
        put(param::bandParameter(b, param::width), band.width);
        put(param::bandParameter(b, param::depth), band.depth);
        put(param::bandParameter(b, param::spread), band.spread);
        put(param::bandParameter(b, param::phase), band.phaseRecovery);
        putEngine(param::bandParameter(b, param::gravity), band.gravity);
    }
    putEngine(param::master, preset.masterDb);
}
