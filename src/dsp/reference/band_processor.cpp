/*
 * Reshapes one band's stereo image a sample at a time. setup takes the coefficients from
 * designBand and has to come before the first process; clear resets only the running state. In
 * process the input pair is leaned, turned into mid and side, reworked there, turned back and
 * written to two ring buffers that the depth reflections read. The smoothed control values live in
 * the caller's BandControls, so a band needs the same object on each call for its glides to
 * continue.
 */
#include "dsp/reference/band_processor.h"

#include <algorithm>
#include <cmath>

#include "dsp/band/band_constants.h"
#include "dsp/blocks/read_cubic.h"
#include "dsp/blocks/setup_math.h"
#include "dsp/lanes/settled_glide.h"

namespace {
constexpr const SharedVoicing& v = bandVoicing;
// Wraps a history index by masking, which works only for a power-of-two capacity: with 8 entries
// the mask would be 7, and index 8 would wrap to 0.
constexpr int historyMask = BandProcessor::historyCapacity - 1;
}   // namespace

void BandProcessor::setup(float rate, float centre, int index) {
    const BandDesign d = designBand(rate, centre, index);
    sampleRate = d.sampleRate;
    smoothing = d.smoothing;
    statCoeff = d.statCoeff;
    attackCoeff = d.attackCoeff;
    releaseCoeff = d.releaseCoeff;
    for (int i = 0; i < 4; ++i) {
        chainA[i].setup(d.chainA[i]);
        chainB[i].setup(d.chainB[i]);
    }
    voices.setup(d.voices);
    widthLine.setup(d.widthLine);
    exciteAmount = d.exciteAmount;
    exciter.setup(d.exciter);
    for (int i = 0; i < 8; ++i) {
        tapDelay[i] = d.tapDelay[i];
    }
    tapModDepth = d.tapModDepth;
    depthLfo = d.depthLfo;
    for (OnePole* f : {&earlyLeft, &earlyRight}) {
        f->coefficient = d.earlyCoeff;
    }
    for (OnePole* f : {&crossToLeft, &crossToRight}) {
        f->coefficient = d.crossCoeff;
    }
    for (OnePole* f : {&airLeft, &airRight}) {
        f->coefficient = d.airCoeff;
    }
    airDamping = d.airDamping;
    rotateLow.takeDesign(d.rotateLow);
    rotateHigh.takeDesign(d.rotateHigh);
    // Clearing comes last, so the new coefficients never run on filter states, averages or history
    // left from an earlier rate.
    clear();
}

void BandProcessor::clear() {
    historyLeft.fill(0.0f);
    historyRight.fill(0.0f);
    historyIndex = 0;
    depthLfo.restart();
    for (OnePole* f : {&earlyLeft, &earlyRight, &crossToLeft, &crossToRight, &airLeft, &airRight}) {
        f->clear();
    }
    for (int i = 0; i < 4; ++i) {
        chainA[i].clear();
        chainB[i].clear();
    }
    widthLine.clear();
    voices.clear();
    exciter.clear();
    rotateLow.clear();
    rotateHigh.clear();
    statLR = statLL = statRR = 0.0f;
    envelope = 0.0f;
}

void BandProcessor::process(BandControls& c, float inL, float inR, float& outL, float& outR) {
    // 1. Glide the smoothed values towards their targets.
    float widthValue = c.widthNow.load();
    float depthValue = c.depthNow.load();
    float spreadValue = c.spreadNow.load();
    float gravityValue = c.gravityNow.load();
    widthValue = glideStep(widthValue, c.width.load(), smoothing);
    depthValue = glideStep(depthValue, c.depth.load(), smoothing);
    spreadValue = glideStep(spreadValue, c.spread.load(), smoothing);
    gravityValue = glideStep(gravityValue, c.gravity.load(), smoothing);
    // Stored before the mute check, so a muted band's controls go on gliding and are not left
    // behind when it is unmuted.
    c.widthNow = widthValue;
    c.depthNow = depthValue;
    c.spreadNow = spreadValue;
    c.gravityNow = gravityValue;

    // 2. A muted band is silent and frozen: lines, oscillators and histories hold.
    if (c.mute.load() != 0) {
        outL = 0.0f;
        outR = 0.0f;
        return;
    }

    // 3. Gravity leans the image: the far side drops much more than the near side rises.
    float gainL = 1.0f;
    float gainR = 1.0f;
    // Negative gravity raises the left and lowers the right: at -0.5 the left gain is 1 + 0.5 *
    // nearSideRise and the right 1 - 0.5 * farSideDrop. Positive gravity mirrors this, and zero
    // leaves both gains at 1.
    if (gravityValue < 0.0f) {
        gainL = 1.0f - v.nearSideRise * gravityValue;
        gainR = 1.0f + v.farSideDrop * gravityValue;
    } else if (gravityValue > 0.0f) {
        gainL = 1.0f - v.farSideDrop * gravityValue;
        gainR = 1.0f + v.nearSideRise * gravityValue;
    }
    float left = gainL * inL;
    float right = gainR * inR;

    // 4. Mid/side, and a phase-turned copy of the side for the repair below.
    float side = (left - right) * invSqrt2;
    float mid = (left + right) * invSqrt2;
    // Runs on each unmuted sample even while recovery is off, so the all-pass states follow the
    // signal and are current when recovery starts.
    const float rotated = rotateHigh.process(rotateLow.process(side));

    // 5. Phase recovery: when the band's correlation falls below +0.05, trade side energy
    // for the rotated side folded into the mid, fully at -1.
    const float p = c.phaseRecovery.load();
    if (p > v.recoveryOnAbove) {
        statLR += (left * right - statLR) * statCoeff;
        statLL += (left * left - statLL) * statCoeff;
        statRR += (right * right - statRR) * statCoeff;
        float corr = 1.0f;
        // Near silence the quotient says nothing, so corr stays at 1 and need becomes 0. Above the
        // floor, a signal in one channel only gives statLR 0, hence corr 0 and a need of
        // correlationBelow / correlationSpan.
        if (statLL + statRR > v.statisticsFloor) {
            corr = limited(statLR / (std::sqrt(statLL * statRR) + v.correlationGuard), -1.0f, 1.0f);
        }
        const float need = limited((v.correlationBelow - corr) / v.correlationSpan, 0.0f, 1.0f);
        const float target = p * need;
        // The amount rises at the attack rate and falls at the release rate. phaseRecovery itself
        // is not glided above, so this envelope is what smooths a change of it while recovery is
        // on.
        envelope += (target - envelope) * (target > envelope ? attackCoeff : releaseCoeff);
        if (envelope > v.activeAbove) {
            const float e = v.recoveryReach * envelope;
            mid += v.recoveryMidGain * e * rotated;
            // Side keeps the power that e leaves over: at e = 0.6 it is scaled by 0.8, as 0.36 +
            // 0.64 = 1. The max keeps the root real should e exceed 1.
            side = side * std::sqrt(std::max(1.0f - e * e, 0.0f));
        }
    } else {
        envelope = envelope * v.envelopeDecay;
    }

    // 6. Mono spread: a decorrelated side grown from the mid through two diffuser chains
    // and the detuned voices. While off, only the voices' line keeps being written.
    if (spreadValue > v.activeAbove) {
        float a = mid;
        float b = mid;
        for (int i = 0; i < 4; ++i) {
            a = chainA[i].process(a);
            b = chainB[i].process(b);
        }
        // Both chains start from the same mid, so only the difference in how they diffuse it
        // remains.
        const float diffuse = (a - b) * 0.5f;
        const DetuneVoices::Pair voiced = voices.process(mid);
        side += (voiced.up - voiced.down) * 0.5f * (v.spreadSideVoices * spreadValue) +
                v.spreadSideDiffuse * spreadValue * diffuse;
        // Overwrites mid last, because the chains and voices above need the mid from before the
        // spread.
        mid = (voiced.down + voiced.up) * 0.5f * (v.spreadMidVoices * spreadValue) +
              (1.0f - v.spreadMidDryLoss * spreadValue) * mid;
    } else {
        voices.write(mid);
    }

    // 7. Above 100 % width: extra diffusion and, for the mid and high bands, harmonics.
    if (widthValue > v.wideningAbove) {
        // The excess over 100 %, capped at 1: a width of 1.5 gives 0.5, and 2 or more gives 1. It
        // sets both the diffusion mix and the amount and drive of the harmonics.
        const float e = std::min(widthValue - 1.0f, 1.0f);
        side = widthLine.process(side) * (v.widthLineMix * e) + (1.0f - v.widthLineMix * e) * side;
        if (exciteAmount > 0.0f) {
            side += e * exciteAmount *
                    exciter.process(side, v.exciteDriveSlope * e + v.exciteDriveBase);
        }
    }

    // 8, 9. Width, back to left/right, and into the history lines.
    side = side * widthValue;
    left = (mid + side) * invSqrt2;
    right = (mid - side) * invSqrt2;
    // Written even while depth is off, so the reflections find recent signal when it comes on.
    // Writing before the taps are read makes historyIndex the newest sample.
    historyLeft[historyIndex] = left;
    historyRight[historyIndex] = right;

    // 10. Depth: short modulated early reflections, partly crossed to the other channel.
    if (depthValue > v.activeAbove) {
        // A swing in samples, added to some taps and taken from others, so within each pair below
        // one delay grows while the other shrinks.
        const float m = depthLfo.step() * tapModDepth;
        const float* hl = historyLeft.data();
        const float* hr = historyRight.data();
        const int w = historyIndex;
        float earlyL = v.earlyFirstTap * readCubic(hl, historyMask, w, tapDelay[0] + m) -
                       v.earlySecondTap * readCubic(hl, historyMask, w, tapDelay[2] - m);
        float earlyR = v.earlyFirstTap * readCubic(hr, historyMask, w, tapDelay[4] - m) +
                       v.earlySecondTap * readCubic(hr, historyMask, w, tapDelay[6] + m);
        // The cross taps read the opposite channel: crossR comes from the left history, crossL
        // from the right.
        float crossR = -v.crossFirstTap * readCubic(hl, historyMask, w, tapDelay[5] + m) -
                       v.crossSecondTap * readCubic(hl, historyMask, w, tapDelay[7] - m);
        float crossL = v.crossFirstTap * readCubic(hr, historyMask, w, tapDelay[1] - m) +
                       v.crossSecondTap * readCubic(hr, historyMask, w, tapDelay[3] + m);
        crossL = crossToLeft.process(crossL);
        earlyL = earlyLeft.process(earlyL);
        crossR = crossToRight.process(crossR);
        earlyR = earlyRight.process(earlyR);

        if (airDamping > 0.0f) {
            // Damping grows with depth: k is the share of the dry signal replaced by its filtered
            // copy, before the reflections are added.
            const float k = depthValue * airDamping;
            left = (1.0f - k) * left + k * airLeft.process(left);
            right = (1.0f - k) * right + k * airRight.process(right);
        }
        left = (1.0f - v.depthDryLoss * depthValue) * left +
               v.depthWetGain * depthValue * (earlyL + crossL);
        right = (1.0f - v.depthDryLoss * depthValue) * right +
                v.depthWetGain * depthValue * (earlyR + crossR);
    }

    // Reached only by unmuted samples, so after a mute the history continues where it stopped.
    historyIndex = (historyIndex + 1) & historyMask;
    outL = left;
    outR = right;
}
