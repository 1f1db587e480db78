/*
 * Runs the audio path: the input is made finite, split into three bands, processed per band,
 * summed, passed through the bass mono stage and mixed with the dry signal, and the meter takes
 * the cleaned input with the final output. processSample does this for one sample. processBlock
 * cuts a block into chunks and those into pieces, then checks the whole output once. The dry and
 * wet signals of a chunk live in the member chunk, where each piece fills its own stretch. prepare
 * sets the stages up for the sample rate and comes before audio.
 */
#include "dsp/engine/spatial_engine.h"

#include <algorithm>

#include "dsp/engine/non_finite_guard.h"
#include "dsp/blocks/setup_math.h"
#include "dsp/engine/silence_unsoloed.h"

void SpatialEngine::prepare(float sampleRate) {
    const float rate = guardSampleRate(sampleRate);
    controls.sampleRate = rate;
    output.outputSmoothing = smoothingCoefficient(rate, 0.004f);
    crossover.setSampleRate(controls.crossover, rate);
    bandLanes.setup(rate);
    subMono.setup(controls.subMono, rate);
    meter.setup(rate);
    // Puts gain, blend and band values on their targets, so audio after a prepare does not start
    // with a glide from old values.
    snapSmoothing();
}

void SpatialEngine::reset() {
    crossover.clear();
    bandLanes.clear();
    subMono.clear();
    snapSmoothing();   // the meter keeps its readings
}

void SpatialEngine::processSample(float inL, float inR, float& outL, float& outR) {
    inL = finiteOrSilence(inL);
    inR = finiteOrSilence(inR);
    // In bypass the crossover, band and mono stages do not run, so their states stay as they were,
    // and the master gain does not apply.
    if (controls.output.bypass.load() != 0) {
        outL = inL;
        outR = inR;
        meter.processSample(inL, inR, inL, inR);
        return;
    }

    BandSplit split = crossover.splitSample(controls.crossover, inL, inR);
    silenceUnsoloedBands(controls.bands, split);

    // Lane b is band b; the sum keeps the order low + mid + high.
    Float4 bandL{};
    Float4 bandR{};
    bandLanes.processSample(controls.bands, Float4{split.lowL, split.midL, split.highL, 0.0f},
                            Float4{split.lowR, split.midR, split.highR, 0.0f}, bandL, bandR);

    float wetL = bandL[0] + bandL[1] + bandL[2];
    float wetR = bandR[0] + bandR[1] + bandR[2];
    subMono.processSample(controls.subMono, wetL, wetR);
    output.mix(controls.output, wetL, wetR, inL, inR, outL, outR);
    meter.processSample(inL, inR, outL, outR);
}

void SpatialEngine::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                 int frames) {
    for (int start = 0; start < frames; start += chunkFrames) {
        const int n = std::min(frames - start, chunkFrames);
        processChunk(inL + start, inR + start, outL + start, outR + start, n);
    }
    // Checked after the last chunk, and in bypass too: a single output sample of 2e6 silences the
    // whole block, including the chunks before it.
    recoverFromRunaway(outL, outR, frames);
}

bool SpatialEngine::recoverFromRunaway(float* outL, float* outR, int frames) {
    return recoverEngineFromRunaway(*this, outL, outR, frames);
}

void SpatialEngine::processChunk(const float* inL, const float* inR, float* outL, float* outR,
                                 int frames) {
    float* const dryL = chunk.dryL;
    float* const dryR = chunk.dryR;
    // Both inputs are copied before any output of the chunk is written, so the host may pass the
    // same buffers for input and output.
    for (int n = 0; n < frames; ++n) {
        dryL[n] = finiteOrSilence(inL[n]);
        dryR[n] = finiteOrSilence(inR[n]);
    }

    // Read once per chunk, so a switch of bypass takes effect at the start of a chunk.
    if (controls.output.bypass.load() != 0) {
        std::copy(dryL, dryL + frames, outL);
        std::copy(dryR, dryR + frames, outR);
        meter.processChunk(dryL, dryR, dryL, dryR, frames, bandLanes.useWide, bandLanes.useWider);
        return;
    }

    for (int start = 0; start < frames; start += BandLanes::maxPieceFrames) {
        processPiece(start, std::min(frames - start, BandLanes::maxPieceFrames));
    }
    float* const wetL = chunk.wetL;
    float* const wetR = chunk.wetR;
    // Mixed into the wet buffers, so the meter sees the samples whatever buffers the host
    // passed (even one output buffer for both channels).
    output.mixChunk(controls.output, wetL, wetR, dryL, dryR, wetL, wetR, frames);
    meter.processChunk(dryL, dryR, wetL, wetR, frames, bandLanes.useWide, bandLanes.useWider);
    std::copy(wetL, wetL + frames, outL);
    std::copy(wetR, wetR + frames, outR);
}

void SpatialEngine::processPiece(int start, int frames) {
    constexpr int capacity = BandLanes::maxPieceFrames;
    // The mono stage is handed the same pieces as the band lanes, so it has to accept the longest
    // of them.
    static_assert(capacity <= SubBassMono::maxPieceFrames);
    const float* const dryL = chunk.dryL + start;
    const float* const dryR = chunk.dryR + start;
    Float4 bandL[capacity];
    Float4 bandR[capacity];
    crossover.splitPiece(controls.crossover, dryL, dryR, bandL, bandR, frames, bandLanes.useWide);

    // Solo as silenceUnsoloedBands does it: the unsoloed lanes take +0.
    const bool soloLow = controls.bands[0].solo.load() != 0;
    const bool soloMid = controls.bands[1].solo.load() != 0;
    const bool soloHigh = controls.bands[2].solo.load() != 0;
    if (soloLow || soloMid || soloHigh) {
        // Bit b keeps lane b: low and high soloed give 1 | 4 = 5, which silences lane 1 and the
        // spare lane 3.
        const Mask4 kept = maskOfBits((soloLow ? 1 : 0) | (soloMid ? 2 : 0) | (soloHigh ? 4 : 0));
        for (int n = 0; n < frames; ++n) {
            bandL[n] = select(kept, bandL[n], Float4{});
            bandR[n] = select(kept, bandR[n], Float4{});
        }
    }

    bandLanes.processPiece(controls.bands, bandL, bandR, bandL, bandR, frames);

    // The sum keeps the order low + mid + high.
    float* const wetL = chunk.wetL + start;
    float* const wetR = chunk.wetR + start;
    // Lane 3 carries no band and stays out of the sum. Float additions round one by one, so
    // another order could differ from processSample in the last bits.
    for (int n = 0; n < frames; ++n) {
        wetL[n] = bandL[n][0] + bandL[n][1] + bandL[n][2];
        wetR[n] = bandR[n][0] + bandR[n][1] + bandR[n][2];
    }
    subMono.processPiece(controls.subMono, wetL, wetR, frames, bandLanes.useWide);
}
