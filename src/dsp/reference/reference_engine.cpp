/*
 * Runs the whole signal path for one stereo sample: crossover, three bands, their sum, sub-bass
 * mono, output mix and meter. The stages share the controls object, and prepare sets them all to
 * one guarded rate before snapping the smoothed values.
 */
#include "dsp/reference/reference_engine.h"

#include "dsp/engine/non_finite_guard.h"
#include "dsp/blocks/setup_math.h"
#include "dsp/engine/silence_unsoloed.h"

void ReferenceEngine::prepare(float sampleRate) {
    const float rate = guardSampleRate(sampleRate);
    controls.sampleRate = rate;
    output.outputSmoothing = smoothingCoefficient(rate, 0.004f);
    crossover.setSampleRate(controls.crossover, rate);
    for (int i = 0; i < 3; ++i) {
        bands[i].setup(rate, bandCentreHz[i], i);
    }
    subMono.setup(controls.subMono, rate);
    meter.setup(rate);
    snapSmoothing();
}

void ReferenceEngine::reset() {
    crossover.clear();
    for (BandProcessor& band : bands) {
        band.clear();
    }
    subMono.clear();
    snapSmoothing();   // the meter keeps its readings
}

void ReferenceEngine::processSample(float inL, float inR, float& outL, float& outR) {
    inL = finiteOrSilence(inL);
    inR = finiteOrSilence(inR);
    // Bypass comes after the finite check, so a NaN input leaves as silence here too. The other
    // stages do not run and hold their states; the meter gets the input as its output.
    if (controls.output.bypass.load() != 0) {
        outL = inL;
        outR = inR;
        meter.process(inL, inR, inL, inR);
        return;
    }

    BandSplit split = crossover.split(controls.crossover, inL, inR);
    // Silencing after the split leaves the crossover filters running on the full signal.
    silenceUnsoloedBands(controls.bands, split);

    float lowL = 0.0f, lowR = 0.0f, midL = 0.0f, midR = 0.0f, highL = 0.0f, highR = 0.0f;
    bands[0].process(controls.bands[0], split.lowL, split.lowR, lowL, lowR);
    bands[1].process(controls.bands[1], split.midL, split.midR, midL, midR);
    bands[2].process(controls.bands[2], split.highL, split.highR, highL, highR);

    float wetL = lowL + midL + highL;
    float wetR = lowR + midR + highR;
    subMono.process(controls.subMono, wetL, wetR);
    output.mix(controls.output, wetL, wetR, inL, inR, outL, outR);
    meter.process(inL, inR, outL, outR);
}

bool ReferenceEngine::recoverFromRunaway(float* outL, float* outR, int frames) {
    return recoverEngineFromRunaway(*this, outL, outR, frames);
}
