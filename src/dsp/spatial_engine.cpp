/*
 * Runs the plug-in's stereo path and offers it in three forms: processSampleReference calls each
 * band's own process, processSample handles the bands as vector lanes, and processBlock works
 * stage by stage over pieces of a block. Each takes crossover output through solo, bands, sum,
 * sub-bass mono, output mix and meter. The bands hold the controls while bandLanes is loaded from
 * them, so prepare and reset copy the bands across after changing them.
 */
#include "spatial_engine.h"

#include <algorithm>

#include "non_finite_guard.h"
#include "setup_math.h"

namespace {

// Solo: unsoloed bands get silence but keep running, so their tails ring out. Muted bands
// are processed too (they freeze themselves).
void silenceUnsoloedBands(const std::array<BandProcessor, 3>& bands, BandSplit& split) {
    const bool soloLow = bands[0].solo.load() != 0;
    const bool soloMid = bands[1].solo.load() != 0;
    const bool soloHigh = bands[2].solo.load() != 0;
    // With no solo on, the split passes untouched; otherwise each band without its own solo is
    // zeroed, so several may be soloed together.
    if (soloLow || soloMid || soloHigh) {
        if (!soloLow) {
            split.lowL = split.lowR = 0.0f;
        }
        if (!soloMid) {
            split.midL = split.midR = 0.0f;
        }
        if (!soloHigh) {
            split.highL = split.highR = 0.0f;
        }
    }
}

}   // namespace

void SpatialEngine::prepare(float sampleRate) {
    const float rate = guardSampleRate(sampleRate);
    engineSampleRate = rate;
    output.outputSmoothing = smoothingCoefficient(rate, 0.004f);
    crossover.setSampleRate(rate);
    for (int i = 0; i < 3; ++i) {
        bands[i].setup(rate, bandCentreHz[i], i);
    }
    // Has to follow the band setup, since the lanes take over what the bands hold at this moment.
    bandLanes.copyFrom(bands);
    subMono.setup(rate);
    meter.setup(rate);
    snapSmoothing();
}

void SpatialEngine::reset() {
    crossover.clear();
    for (BandProcessor& band : bands) {
        band.clear();
    }
    // Without this copy the lanes would go on with their old states although the bands were
    // cleared.
    bandLanes.copyFrom(bands);
    subMono.clear();
    snapSmoothing();   // the meter keeps its readings
}

void SpatialEngine::snapSmoothing() {
    for (BandProcessor& band : bands) {
        band.snap();
    }
    subMono.snap();
    output.snap();
}

// Copies the targets, not the gliding values. Mutes, solos and bypass are not part of the
// settings, so applySettings leaves them as they are.
void SpatialEngine::captureSettings(EngineSettings& s) const {
    s.lowCrossoverHz = crossover.lowCrossoverHz;
    s.highCrossoverHz = crossover.highCrossoverHz;
    s.subMonoHz = subMono.monoHz;
    s.subMonoEnabled = subMono.enabled;
    for (int i = 0; i < 3; ++i) {
        const BandProcessor& band = bands[i];
        // The braces fill the fields by position, so this order has to match the band settings'
        // declaration.
        s.bands[i] = {band.width, band.depth, band.spread, band.phaseRecovery, band.gravity};
    }
    s.dryWet = output.dryWet;
    s.masterDb = output.masterDb;
}

void SpatialEngine::applySettings(const EngineSettings& s) {
    setCrossover(s.lowCrossoverHz, s.highCrossoverHz);
    subMono.setFrequency(s.subMonoHz);
    subMono.enabled = s.subMonoEnabled;
    for (int i = 0; i < 3; ++i) {
        BandProcessor& band = bands[i];
        band.width = s.bands[i].width;
        band.depth = s.bands[i].depth;
        band.spread = s.bands[i].spread;
        band.phaseRecovery = s.bands[i].phaseRecovery;
        band.gravity = s.bands[i].gravity;
    }
    output.dryWet = s.dryWet;
    output.masterDb = s.masterDb;
    snapSmoothing();   // filter states stay: no reset, no ramp
}

void SpatialEngine::processSampleReference(float inL, float inR, float& outL, float& outR) {
    inL = finiteOrSilence(inL);
    inR = finiteOrSilence(inR);
    // From here on bypass skips everything but the meter, so the filters and delay lines hold
    // their states until it ends.
    if (output.bypass.load() != 0) {
        outL = inL;
        outR = inR;
        meter.process(inL, inR, inL, inR);
        return;
    }

    BandSplit split = crossover.split(inL, inR);
    silenceUnsoloedBands(bands, split);

    float lowL = 0.0f, lowR = 0.0f, midL = 0.0f, midR = 0.0f, highL = 0.0f, highR = 0.0f;
    bands[0].process(split.lowL, split.lowR, lowL, lowR);
    bands[1].process(split.midL, split.midR, midL, midR);
    bands[2].process(split.highL, split.highR, highL, highR);

    float wetL = lowL + midL + highL;
    float wetR = lowR + midR + highR;
    subMono.process(wetL, wetR);
    output.mix(wetL, wetR, inL, inR, outL, outR);
    meter.process(inL, inR, outL, outR);
}

void SpatialEngine::processSample(float inL, float inR, float& outL, float& outR) {
    inL = finiteOrSilence(inL);
    inR = finiteOrSilence(inR);
    if (output.bypass.load() != 0) {
        outL = inL;
        outR = inR;
        meter.processLanes(inL, inR, inL, inR);
        return;
    }

    BandSplit split = crossover.splitLanes(inL, inR);
    silenceUnsoloedBands(bands, split);

    // Lane b is band b; the sum keeps the order low + mid + high.
    Float4 bandL{};
    Float4 bandR{};
    // The fourth lane has no band: it is fed zeros and left out of the sums below.
    bandLanes.process(bands, Float4{split.lowL, split.midL, split.highL, 0.0f},
                      Float4{split.lowR, split.midR, split.highR, 0.0f}, bandL, bandR);

    float wetL = bandL[0] + bandL[1] + bandL[2];
    float wetR = bandR[0] + bandR[1] + bandR[2];
    subMono.processLanes(wetL, wetR);
    output.mix(wetL, wetR, inL, inR, outL, outR);
    meter.processLanes(inL, inR, outL, outR);
}

void SpatialEngine::processBlock(const float* inL, const float* inR, float* outL, float* outR,
                                 int frames) {
    // Cuts the block into pieces that fit the fixed buffers of processPiece. If the maximum were
    // 64, 150 frames would run as 64, 64 and 22; zero frames run no piece.
    for (int start = 0; start < frames; start += BandLanes::maxBlockFrames) {
        const int n = std::min(frames - start, BandLanes::maxBlockFrames);
        processPiece(inL + start, inR + start, outL + start, outR + start, n);
    }
    // Checked once over the whole block, after the last piece, so a single bad sample silences all
    // of its frames.
    recoverFromRunaway(outL, outR, frames);
}

bool SpatialEngine::recoverFromRunaway(float* outL, float* outR, int frames) {
    if (!anyRunaway(outL, outR, frames)) {
        return false;
    }
    std::fill(outL, outL + frames, 0.0f);
    std::fill(outR, outR + frames, 0.0f);
    // reset leaves the meter alone, which is why it is cleared separately below.
    reset();
    meter.resetForSilence();   // it took the block in as well
    return true;
}

// frames must not exceed BandLanes::maxBlockFrames, the size of the stack buffers here;
// processBlock keeps to this. Only the first frames entries of each buffer are filled and read.
void SpatialEngine::processPiece(const float* inL, const float* inR, float* outL, float* outR,
                                 int frames) {
    constexpr int capacity = BandLanes::maxBlockFrames;
    // The sub-bass stage is handed whole pieces, so its own block limit has to be at least as
    // large.
    static_assert(capacity <= SubBassMono::maxBlockFrames);
    // The dry signal is kept, as the output may overwrite the input (in place).
    float dryL[capacity];
    float dryR[capacity];
    for (int n = 0; n < frames; ++n) {
        dryL[n] = finiteOrSilence(inL[n]);
        dryR[n] = finiteOrSilence(inR[n]);
    }

    if (output.bypass.load() != 0) {
        std::copy(dryL, dryL + frames, outL);
        std::copy(dryR, dryR + frames, outR);
        meter.processBlock(dryL, dryR, dryL, dryR, frames, bandLanes.wideLanes);
        return;
    }

    Float4 bandL[capacity];
    Float4 bandR[capacity];
    crossover.splitBlock(dryL, dryR, bandL, bandR, frames, bandLanes.wideLanes);

    // Solo as silenceUnsoloedBands does it: the unsoloed lanes take +0.
    const bool soloLow = bands[0].solo.load() != 0;
    const bool soloMid = bands[1].solo.load() != 0;
    const bool soloHigh = bands[2].solo.load() != 0;
    if (soloLow || soloMid || soloHigh) {
        // Bit b keeps lane b: soloing low and high gives 1 | 4 = 5, which keeps lanes 0 and 2 and
        // zeroes the mid.
        const Mask4 kept = maskOfBits((soloLow ? 1 : 0) | (soloMid ? 2 : 0) | (soloHigh ? 4 : 0));
        for (int n = 0; n < frames; ++n) {
            bandL[n] = select(kept, bandL[n], Float4{});
            bandR[n] = select(kept, bandR[n], Float4{});
        }
    }

    bandLanes.processBlock(bands, bandL, bandR, bandL, bandR, frames);

    // The sum keeps the order low + mid + high.
    float wetL[capacity];
    float wetR[capacity];
    for (int n = 0; n < frames; ++n) {
        // Float addition rounds differently in another order, so regrouping this sum would break
        // the bit-for-bit match with processSample.
        wetL[n] = bandL[n][0] + bandL[n][1] + bandL[n][2];
        wetR[n] = bandR[n][0] + bandR[n][1] + bandR[n][2];
    }
    subMono.processBlock(wetL, wetR, frames);
    // Mixed into the wet buffers, so the meter sees the samples whatever buffers the host
    // passed (even one output buffer for both channels).
    output.mixBlock(wetL, wetR, dryL, dryR, wetL, wetR, frames);
    meter.processBlock(dryL, dryR, wetL, wetR, frames, bandLanes.wideLanes);
    // The outputs are written only now, when the inputs are no longer needed. If both point to one
    // buffer, it ends up holding the right channel.
    std::copy(wetL, wetL + frames, outL);
    std::copy(wetR, wetR + frames, outR);
}
