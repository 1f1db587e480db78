#pragma once

#include <cstdint>

#include "dsp/blocks/relaxed.h"
#include "dsp/engine/meter_analysis.h"

static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free);

// What the editor shows of an engine: the audio thread's analysis, and how many times the
// analysis started afresh (set-up, or silence), after which the editor scatters its particles
// anew (the particles themselves are the editor's). The analysis's process forms,
// decaySilentBlock and resetForSilence run on the audio thread; animate runs on the editor's
// thread, which also reads correlation, peaks, levels and freshStarts.
template <typename Analysis>
struct MeterHandover : Analysis {
    // Counted up by the thread that starts the analysis afresh, read by the editor.
    Relaxed<std::uint32_t> freshStarts = 0u;

    void setup(float sampleRate) {
        Analysis::setup(sampleRate);
        freshStarts = freshStarts + 1u;
    }
    // The analysis back to silence.
    void resetForSilence() {
        Analysis::clearReadings();
        freshStarts = freshStarts + 1u;
    }
    // The editor's timer: the readings decay.
    void animate() { Analysis::decayReadings(); }
};

// The shipped engine's meter.
using SpatialMeter = MeterHandover<MeterAnalysis>;
