#pragma once

#include <array>

#include "dsp/blocks/design_counter.h"
#include "dsp/engine/engine_settings.h"
#include "dsp/blocks/relaxed.h"

// What the parameter path sets and the editor reads of the engine, apart from the engine's
// signal states: targets, written on any thread, and the smoothed values the audio thread
// glides towards them (snap() may write those from another thread too). The shipped engine
// and the reference engine each run from one of these, so both can be fed the same moves.

// One band's seven targets and four smoothed values.
struct BandControls {
    SharedFloat width = 1.0f;           // 0..2, 1 = unchanged
    SharedFloat depth = 0.0f;           // 0..1
    SharedFloat spread = 0.0f;          // 0..1
    SharedFloat phaseRecovery = 0.0f;   // 0..1, used directly
    SharedFloat gravity = 0.0f;         // -1 left .. +1 right
    SharedFlag solo = 0;                // read by the engine
    SharedFlag mute = 0;

    SharedFloat widthNow = 1.0f;
    SharedFloat depthNow = 0.0f;
    SharedFloat spreadNow = 0.0f;
    SharedFloat gravityNow = 0.0f;

    void snap();
};

// The effective crossovers after clamping: what the editor draws and the host reads back,
// and what the crossover's sections glide to (see FrequencyGlide).
struct CrossoverControls {
    SharedFloat lowCrossoverHz = 260.0f;
    SharedFloat highCrossoverHz = 4000.0f;
    DesignCounter designs;   // counts the changes of the two stored crossovers

    // Clamps and stores; the audio thread glides the sections' design there, their states
    // kept, so a live change takes effect without a reset and without a burst.
    void setFrequencies(float lowHz, float highHz);
    void readFrequencies(float* hz) const {
        hz[0] = lowCrossoverHz;
        hz[1] = highCrossoverHz;
    }
};

struct SubBassControls {
    SharedFloat monoHz = 100.0f;   // 20..300; what the sections glide to
    SharedFlag enabled = 0;
    SharedFloat blend = 0.0f;   // smoothed 0..1 version of enabled; snap() may write it
    DesignCounter designs;      // counts the changes of monoHz

    // Clamps and stores; the audio thread glides the sections' design there, states kept.
    void setFrequency(float hz);
    void readFrequencies(float* hz) const { hz[0] = monoHz; }
    void snap() { blend = enabled.load() != 0 ? 1.0f : 0.0f; }
};

// Master gain on the processed signal, blended with the untouched input. Bypass is read by
// the engine, which then does not mix at all.
struct OutputControls {
    SharedFloat dryWet = 1.0f;     // 1 = only the processed signal
    SharedFloat masterDb = 0.0f;   // -12..+12
    SharedFlag bypass = 0;
    // Smoothed values and the cached gain.
    SharedFloat dryWetNow = 1.0f;
    SharedFloat gainNow = 1.0f;
    SharedFloat lastDb = 0.0f;
    SharedFloat lastGain = 1.0f;

    void snap();
    // The gain the master level asks for; the power function runs only when it moves.
    float gainTarget();
};

struct SpatialControls {
    std::array<BandControls, 3> bands;
    CrossoverControls crossover;
    SubBassControls subMono;
    OutputControls output;
    SharedFloat sampleRate = 44100.0f;   // the rate the engine was prepared for

    // Called from the parameter path while audio may run.
    void snapSmoothing();
    void setCrossover(float lowHz, float highHz) { crossover.setFrequencies(lowHz, highHz); }
    void captureSettings(EngineSettings& s) const;
    // The settings, and the smoothed values snapped to them; filter states stay (no reset,
    // no ramp).
    void applySettings(const EngineSettings& s);
};

// What an engine, the shipped one or the reference, offers the parameter path: its controls
// and the calls on them, which may come while audio runs.
struct ControlledEngine {
    SpatialControls controls;

    void snapSmoothing() { controls.snapSmoothing(); }
    void setCrossover(float lowHz, float highHz) { controls.setCrossover(lowHz, highHz); }
    void captureSettings(EngineSettings& s) const { controls.captureSettings(s); }
    void applySettings(const EngineSettings& s) { controls.applySettings(s); }
};

float dbToGain(float db);
