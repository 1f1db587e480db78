/*
 * Stores the engine's settings and puts the smoothed values on their targets when asked. The
 * setters write targets for the audio thread to glide to; the snap methods copy those targets
 * over, so nothing is left to glide. Frequencies are clamped before they are stored, so reading
 * them back gives the values in effect, not the ones asked for.
 */
#include "dsp/engine/spatial_controls.h"

#include "dsp/blocks/setup_math.h"

void BandControls::snap() {
    widthNow = width.load();
    depthNow = depth.load();
    spreadNow = spread.load();
    gravityNow = gravity.load();
}

void CrossoverControls::setFrequencies(float lowHz, float highHz) {
    // Lives until the function returns, so both stores fall within one change.
    const DesignChange change(designs);
    // The low crossover stays in 40..4000 Hz (NaN gives 40); the high one is at most 18 kHz
    // and at least 50 Hz above the low one. The high one never pushes the low one down.
    float low = lowHz;
    if (low > 4000.0f) {
        low = 4000.0f;
    } else if (!(low >= 40.0f)) {
        low = 40.0f;
    }
    // A NaN fails the comparison and becomes 18000. Asking for low 5000 and high 3000 stores 4000
    // and 4050.
    const float upper = highHz <= 18000.0f ? highHz : 18000.0f;
    const float high = upper > low + 50.0f ? upper : low + 50.0f;
    lowCrossoverHz = low;
    highCrossoverHz = high;
}

void SubBassControls::setFrequency(float hz) {
    const DesignChange change(designs);
    float f = hz;
    if (f > 300.0f) {
        f = 300.0f;
    } else if (!(f >= 20.0f)) {   // below 20, or NaN
        f = 20.0f;
    }
    monoHz = f;
}

// +20 dB gives 10, 0 dB gives 1 and -20 dB gives 0.1.
float dbToGain(float db) { return setupPow(10.0f, db / 20.0f); }

void OutputControls::snap() {
    // Read once, so the cached level and gain belong together even if masterDb moves meanwhile.
    const float db = masterDb.load();
    const float g = dbToGain(db);
    lastDb = db;
    lastGain = g;
    gainNow = g;
    dryWetNow = dryWet.load();
}

float OutputControls::gainTarget() {
    // A NaN always differs, so it is taken as it comes.
    const float db = masterDb.load();
    float target = lastGain.load();
    if (db != lastDb.load()) {
        target = dbToGain(db);
        lastDb = db;
        lastGain = target;
    }
    return target;
}

void SpatialControls::snapSmoothing() {
    for (BandControls& band : bands) {
        band.snap();
    }
    subMono.snap();
    output.snap();
}

void SpatialControls::captureSettings(EngineSettings& s) const {
    s.lowCrossoverHz = crossover.lowCrossoverHz;
    s.highCrossoverHz = crossover.highCrossoverHz;
    s.subMonoHz = subMono.monoHz;
    s.subMonoEnabled = subMono.enabled;
    for (int i = 0; i < 3; ++i) {
        const BandControls& band = bands[i];
        // Filled by position, so the order here must match the members of the band settings.
        s.bands[i] = {band.width, band.depth, band.spread, band.phaseRecovery, band.gravity};
    }
    s.dryWet = output.dryWet;
    s.masterDb = output.masterDb;
}

// The crossovers and the mono frequency go through the clamping setters; the other values are
// stored as they come. Solo, mute and bypass are left alone. The snap has to come last, since it
// copies the targets stored before it.
void SpatialControls::applySettings(const EngineSettings& s) {
    setCrossover(s.lowCrossoverHz, s.highCrossoverHz);
    subMono.setFrequency(s.subMonoHz);
    subMono.enabled = s.subMonoEnabled;
    for (int i = 0; i < 3; ++i) {
        BandControls& band = bands[i];
        band.width = s.bands[i].width;
        band.depth = s.bands[i].depth;
        band.spread = s.bands[i].spread;
        band.phaseRecovery = s.bands[i].phaseRecovery;
        band.gravity = s.bands[i].gravity;
    }
    output.dryWet = s.dryWet;
    output.masterDb = s.masterDb;
    snapSmoothing();
}
