/*
 * Shapes one band's stereo image a sample at a time. setup() derives the coefficients, delays and
 * filters for a rate and band, then ends in clear() and snap(), so it must run before process()
 * gives meaningful sound. In process() the signal goes from left/right to mid/side, where phase
 * repair, spread and width work, and back to left/right for the depth reflections. Each stage
 * takes the mid and side the one before it left, so their order is part of the sound. The two
 * history lines carry earlier samples to the depth stage and share one write index.
 */
#include "band_processor.h"

#include <algorithm>
#include <cmath>

#include "band_constants.h"
#include "read_cubic.h"
#include "setup_math.h"

namespace {
// Q of the phase-rotation all-passes, as written (a hair below 1/sqrt(2)).
constexpr float rotateQ = 0.7071f;
// Wrapping by mask needs a power-of-two capacity: with 8192 entries, index 8191 plus one masks to
// 0.
constexpr int historyMask = BandProcessor::historyCapacity - 1;
}  // namespace

void BandProcessor::setup(float rate, float centre, int index) {
    const float r = guardSampleRate(rate);
    bandIndex = index;
    sampleRate = r;
    centreHz = centre;
    const BandConstants& k = bandConstants(index);

    smoothing = smoothingCoefficient(r, 0.004f);
    statCoeff = smoothingCoefficient(r, 0.025f);
    attackCoeff = smoothingCoefficient(r, 0.015f);
    releaseCoeff = smoothingCoefficient(r, 0.09f);

    const float spreadDepth = r * k.spreadDepthPerRate;
    for (int i = 0; i < 4; ++i) {
        const float step = static_cast<float>(i);
        // Both chains will be fed the same mid, and their difference becomes new side signal. The
        // separate delay and rate tables and the 1.57 phase offset keep them apart; identical
        // chains would cancel to nothing.
        chainA[i].setup(r, k.chainADelayMs[i], spreadDepth, k.chainARateHz[i], k.spreadLineGain,
                        k.chainAPhaseStep * step);
        chainB[i].setup(r, k.chainBDelayMs[i], spreadDepth, k.chainBRateHz[i], k.spreadLineGain,
                        1.57f + k.chainBPhaseStep * step);
    }

    voices.setup(r, k.detuneCents, k.detuneUpMs, k.detuneDownMs, k.detuneWindowMs);
    widthLine.setup(r, k.widthLineMs, k.widthLineDepthMs * 0.001f * r, k.widthLineRateHz,
                    k.widthLineGain, k.widthLinePhase);
    exciteAmount = k.exciteAmount;

    for (int i = 0; i < 8; ++i) {
        // Milliseconds become fractional samples: with a spacing of 1, a 10 ms tap at 48000 Hz
        // lies 480 samples back.
        tapDelay[i] = k.tapSpacing * reflectionTapMs[i] * 0.001f * r;
    }
    tapModDepth = r * 4.5e-5f;
    const float indexValue = static_cast<float>(index);
    depthLfo.setup(0.31f + 0.09f * indexValue, r, 0.5f * indexValue);

    earlyLeft.setup(5800.0f, r);
    earlyRight.setup(5800.0f, r);
    crossToLeft.setup(2200.0f, r);
    crossToRight.setup(2200.0f, r);
    airLeft.setup(9500.0f, r);
    airRight.setup(9500.0f, r);

    designAllPass(rotateLow, 0.72f * centre, rotateQ, r);
    designAllPass(rotateHigh, 1.48f * centre, rotateQ, r);
    exciter.setup(r);

    // States go to zero and the smoothed values to their targets, so the first sample neither
    // replays old sound nor glides in from earlier settings.
    clear();
    snap();
}

// Resets signal memory but keeps coefficients, targets and smoothed values. With the statistics at
// zero, phase recovery reads the band as fully correlated until some energy has built up.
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

// Skips the glide. Phase recovery has no smoothed twin here because its envelope already softens
// changes in process().
void BandProcessor::snap() {
    widthNow = width.load();
    depthNow = depth.load();
    spreadNow = spread.load();
    gravityNow = gravity.load();
}

void BandProcessor::process(float inL, float inR, float& outL, float& outR) {
    // 1. Glide the smoothed values towards their targets.
    float widthValue = widthNow.load();
    float depthValue = depthNow.load();
    float spreadValue = spreadNow.load();
    float gravityValue = gravityNow.load();
    // Each value covers the same fraction of its remaining distance per sample: with a coefficient
    // of 0.005, a width going from 1 to 2 first reaches 1.005.
    widthValue += (width.load() - widthValue) * smoothing;
    depthValue += (depth.load() - depthValue) * smoothing;
    spreadValue += (spread.load() - spreadValue) * smoothing;
    gravityValue += (gravity.load() - gravityValue) * smoothing;
    // Stored before the mute test, so settings changed during a mute keep gliding and are not
    // still on their way when the band returns.
    widthNow = widthValue;
    depthNow = depthValue;
    spreadNow = spreadValue;
    gravityNow = gravityValue;

    // 2. A muted band is silent and frozen: lines, oscillators and histories hold.
    if (mute.load() != 0) {
        outL = 0.0f;
        outR = 0.0f;
        return;
    }

    // 3. Gravity leans the image: the far side drops much more than the near side rises.
    float gainL = 1.0f;
    float gainR = 1.0f;
    if (gravityValue < 0.0f) {
        // Gravity is negative here, so the signs work in reverse: at -1 left gets 1.15 and right
        // 0.15. At +0.5 the other branch gives left 0.575 and right 1.075.
        gainL = 1.0f - 0.15f * gravityValue;
        gainR = 1.0f + 0.85f * gravityValue;
    } else if (gravityValue > 0.0f) {
        gainL = 1.0f - 0.85f * gravityValue;
        gainR = 1.0f + 0.15f * gravityValue;
    }
    float left = gainL * inL;
    float right = gainR * inR;

    // 4. Mid/side, and a phase-turned copy of the side for the repair below.
    float side = (left - right) * invSqrt2;
    float mid = (left + right) * invSqrt2;
    // Runs even while phase recovery is off, which keeps the all-pass states current for the
    // moment it is turned on.
    const float rotated = rotateHigh.process(rotateLow.process(side));

    // 5. Phase recovery: when the band's correlation falls below +0.05, trade side energy
    // for the rotated side folded into the mid, fully at -1.
    const float p = phaseRecovery.load();
    if (p > 0.001f) {
        statLR += (left * right - statLR) * statCoeff;
        statLL += (left * left - statLL) * statCoeff;
        statRR += (right * right - statRR) * statCoeff;
        // Near silence the quotient would mean nothing, so correlation stays at 1 and the repair
        // releases.
        float corr = 1.0f;
        if (statLL + statRR > 1e-8f) {
            corr = limited(statLR / (std::sqrt(statLL * statRR) + 1e-9f), -1.0f, 1.0f);
        }
        // Maps correlation to a need of 0 to 1: +0.05 or more gives 0, -0.475 gives 0.5 and -1
        // gives 1.
        const float need = limited((0.05f - corr) / 1.05f, 0.0f, 1.0f);
        const float target = p * need;
        envelope += (target - envelope) * (target > envelope ? attackCoeff : releaseCoeff);
        if (envelope > 5e-4f) {
            // At a full envelope e is 0.86: the rotated side enters the mid at about 0.83, while
            // the plain side falls to sqrt(1 - 0.74), about 0.51.
            const float e = 0.86f * envelope;
            mid += 0.96f * e * rotated;
            side = side * std::sqrt(std::max(1.0f - e * e, 0.0f));
        }
    } else {
        // Nothing is applied in this branch, but the envelope still fades by 1 % a sample, so a
        // later restart does not resume at the old strength.
        envelope = envelope * 0.99f;
    }

    // 6. Mono spread: a decorrelated side grown from the mid through two diffuser chains
    // and the detuned voices. While off, only the voices' line keeps being written.
    if (spreadValue > 5e-4f) {
        float a = mid;
        float b = mid;
        for (int i = 0; i < 4; ++i) {
            a = chainA[i].process(a);
            b = chainB[i].process(b);
        }
        const float diffuse = (a - b) * 0.5f;
        const DetuneVoices::Pair v = voices.process(mid);
        // The voices' difference feeds the side and their average feeds the mid. At full spread
        // the mid becomes 0.92 of itself plus 0.16 of that average.
        side += (v.up - v.down) * 0.5f * (0.56f * spreadValue) + 0.74f * spreadValue * diffuse;
        mid = (v.down + v.up) * 0.5f * (0.16f * spreadValue) + (1.0f - 0.08f * spreadValue) * mid;
    } else {
        voices.write(mid);
    }

    // 7. Above 100 % width: extra diffusion and, for the mid and high bands, harmonics.
    if (widthValue > 1.001f) {
        // The excess over 1 scales both extras, so they start from almost nothing at the
        // threshold. At width 1.5, e is 0.5: the side is 8 % diffused and 92 % direct, and the
        // exciter's drive is 1.825.
        const float e = std::min(widthValue - 1.0f, 1.0f);
        side = widthLine.process(side) * (0.16f * e) + (1.0f - 0.16f * e) * side;
        if (exciteAmount > 0.0f) {
            side += e * exciteAmount * exciter.process(side, 0.95f * e + 1.35f);
        }
    }

    // 8, 9. Width, back to left/right, and into the history lines.
    side = side * widthValue;
    left = (mid + side) * invSqrt2;
    right = (mid - side) * invSqrt2;
    // Taken before the reflections are added, so they never feed back into themselves. Writing
    // goes on at zero depth too, so raising depth finds recent signal in the lines.
    historyLeft[historyIndex] = left;
    historyRight[historyIndex] = right;

    // 10. Depth: short modulated early reflections, partly crossed to the other channel.
    if (depthValue > 5e-4f) {
        // The LFO advances only while depth is on. Its offset is added to some taps and subtracted
        // from others, so they sweep in opposite directions.
        const float m = depthLfo.step() * tapModDepth;
        const float* hl = historyLeft.data();
        const float* hr = historyRight.data();
        const int w = historyIndex;
        float earlyL = 0.44f * readCubic(hl, historyMask, w, tapDelay[0] + m) -
                       0.27f * readCubic(hl, historyMask, w, tapDelay[2] - m);
        float earlyR = 0.44f * readCubic(hr, historyMask, w, tapDelay[4] - m) +
                       0.27f * readCubic(hr, historyMask, w, tapDelay[6] + m);
        // Left history goes to the right channel inverted, while right history goes to the left
        // upright. With differing taps as well, a mono input does not get the same reflections on
        // both sides.
        float crossR = -0.34f * readCubic(hl, historyMask, w, tapDelay[5] + m) -
                       0.21f * readCubic(hl, historyMask, w, tapDelay[7] - m);
        float crossL = 0.34f * readCubic(hr, historyMask, w, tapDelay[1] - m) +
                       0.21f * readCubic(hr, historyMask, w, tapDelay[3] + m);
        crossL = crossToLeft.process(crossL);
        earlyL = earlyLeft.process(earlyL);
        crossR = crossToRight.process(crossR);
        earlyR = earlyRight.process(earlyR);

        const float airDamping = bandConstants(bandIndex).airDamping;
        if (airDamping > 0.0f) {
            // Damps the direct sound before the reflections join it, in proportion to depth: k =
            // 0.3 mixes 70 % direct with 30 % filtered.
            const float k = depthValue * airDamping;
            left = (1.0f - k) * left + k * airLeft.process(left);
            right = (1.0f - k) * right + k * airRight.process(right);
        }
        // At full depth the direct sound keeps 0.82 and the summed reflections enter at 0.44.
        left = (1.0f - 0.18f * depthValue) * left + 0.44f * depthValue * (earlyL + crossL);
        right = (1.0f - 0.18f * depthValue) * right + 0.44f * depthValue * (earlyR + crossR);
    }

    // Advances after the reads, which measure their delays back from the sample just written.
    historyIndex = (historyIndex + 1) & historyMask;
    outL = left;
    outR = right;
}
