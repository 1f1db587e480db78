#include "dsp/band/band_design.h"

#include "dsp/band/band_constants.h"
#include "dsp/blocks/one_pole.h"
#include "dsp/blocks/setup_math.h"

BandDesign designBand(float rate, float centreHz, int index) {
    const SharedVoicing& v = bandVoicing;
    const float r = guardSampleRate(rate);
    const BandConstants& k = bandConstants(index);
    BandDesign d;
    d.sampleRate = r;

    d.smoothing = smoothingCoefficient(r, v.smoothingSeconds);
    d.statCoeff = smoothingCoefficient(r, v.statisticsSeconds);
    d.attackCoeff = smoothingCoefficient(r, v.recoveryAttackSeconds);
    d.releaseCoeff = smoothingCoefficient(r, v.recoveryReleaseSeconds);

    const float spreadDepth = r * k.spreadDepthPerRate;
    for (int i = 0; i < 4; ++i) {
        const float step = static_cast<float>(i);
        d.chainA[i] = designModulatedAllpass(r, k.chainADelayMs[i], spreadDepth, k.chainARateHz[i],
                                             k.spreadLineGain, k.chainAPhaseStep * step);
        d.chainB[i] =
            designModulatedAllpass(r, k.chainBDelayMs[i], spreadDepth, k.chainBRateHz[i],
                                   k.spreadLineGain, v.chainBPhaseStart + k.chainBPhaseStep * step);
    }

    d.voices = designDetuneVoices(r, k.detuneCents, k.detuneUpMs, k.detuneDownMs, k.detuneWindowMs);
    d.widthLine = designModulatedAllpass(r, k.widthLineMs, k.widthLineDepthMs * 0.001f * r,
                                         k.widthLineRateHz, k.widthLineGain, k.widthLinePhase);
    d.exciteAmount = k.exciteAmount;

    for (int i = 0; i < 8; ++i) {
        d.tapDelay[i] = k.tapSpacing * reflectionTapMs[i] * 0.001f * r;
    }
    d.tapModDepth = r * v.tapModDepthPerRate;
    const float indexValue = static_cast<float>(index);
    d.depthLfo.setup(v.depthLfoHz + v.depthLfoHzPerBand * indexValue, r,
                     v.depthLfoPhasePerBand * indexValue);
    d.depthLfo.restart();

    d.earlyCoeff = onePoleCoefficient(v.earlyHz, r);
    d.crossCoeff = onePoleCoefficient(v.crossHz, r);
    d.airCoeff = onePoleCoefficient(v.airHz, r);
    d.airDamping = k.airDamping;

    designAllPass(d.rotateLow, v.rotateLowRatio * centreHz, v.rotateQ, r);
    designAllPass(d.rotateHigh, v.rotateHighRatio * centreHz, v.rotateQ, r);
    d.exciter = designHarmonicExciter(r);
    return d;
}
