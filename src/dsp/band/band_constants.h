#pragma once

// The voicing of the three bands, written once: the numbers every band shares (below, in
// `bandVoicing`) and the row of each band (bandConstantTable). The straightforward band
// processor and every lane and 256-bit form read their numbers from here.

// What every band does alike, in the order of the signal path.
struct SharedVoicing {
    // Time constants, in seconds.
    float smoothingSeconds;    // the smoothed controls' one-pole
    float statisticsSeconds;   // phase recovery's L*R, L^2, R^2
    float recoveryAttackSeconds;
    float recoveryReleaseSeconds;

    // A value above `activeAbove` runs its stage (spread, depth, the recovery envelope).
    float activeAbove;

    // Gravity: the far side drops by farSideDrop * |g|, the near side rises by nearSideRise.
    float farSideDrop;
    float nearSideRise;

    // The phase-turning all-passes around the band's centre.
    float rotateLowRatio;
    float rotateHighRatio;
    float rotateQ;   // a hair below 1/sqrt(2), as written

    // Phase recovery: on above recoveryOnAbove; it answers a correlation below
    // correlationBelow, fully at -1 (correlationBelow + 1 = correlationSpan).
    float recoveryOnAbove;
    float statisticsFloor;    // below this L^2 + R^2 the correlation counts as +1
    float correlationGuard;   // added to the root before the divide
    float correlationBelow;
    float correlationSpan;
    float envelopeDecay;     // per sample while recovery is off
    float recoveryReach;     // the envelope's share that is applied
    float recoveryMidGain;   // of the rotated side folded into the mid

    // Mono spread: chain B's start phase, and the mix of the voices and the diffusers.
    float chainBPhaseStart;
    float spreadSideVoices;
    float spreadSideDiffuse;
    float spreadMidVoices;
    float spreadMidDryLoss;

    // Above 100 % width: on above wideningAbove, the width line's share and the exciter's
    // drive (driveSlope * excess + driveBase).
    float wideningAbove;
    float widthLineMix;
    float exciteDriveSlope;
    float exciteDriveBase;

    // Depth: the oscillator, the one-poles, the taps' weights and the mix.
    float tapModDepthPerRate;   // tap modulation in samples per Hz of rate
    float depthLfoHz;           // band b runs at depthLfoHz + depthLfoHzPerBand * b
    float depthLfoHzPerBand;
    float depthLfoPhasePerBand;
    float earlyHz;
    float crossHz;
    float airHz;
    float earlyFirstTap;   // earlyL = first tap0 - second tap2, earlyR = first tap4 + second tap6
    float earlySecondTap;
    float crossFirstTap;   // crossR = -first tap5 - second tap7, crossL = first tap1 + second tap3
    float crossSecondTap;
    float depthDryLoss;   // the dry signal loses depthDryLoss * depth
    float depthWetGain;   // the reflections come in at depthWetGain * depth
};

inline constexpr SharedVoicing bandVoicing = {
    .smoothingSeconds = 0.004f,
    .statisticsSeconds = 0.025f,
    .recoveryAttackSeconds = 0.015f,
    .recoveryReleaseSeconds = 0.09f,
    .activeAbove = 5e-4f,
    .farSideDrop = 0.85f,
    .nearSideRise = 0.15f,
    .rotateLowRatio = 0.72f,
    .rotateHighRatio = 1.48f,
    .rotateQ = 0.7071f,
    .recoveryOnAbove = 0.001f,
    .statisticsFloor = 1e-8f,
    .correlationGuard = 1e-9f,
    .correlationBelow = 0.05f,
    .correlationSpan = 1.05f,
    .envelopeDecay = 0.99f,
    .recoveryReach = 0.86f,
    .recoveryMidGain = 0.96f,
    .chainBPhaseStart = 1.57f,
    .spreadSideVoices = 0.56f,
    .spreadSideDiffuse = 0.74f,
    .spreadMidVoices = 0.16f,
    .spreadMidDryLoss = 0.08f,
    .wideningAbove = 1.001f,
    .widthLineMix = 0.16f,
    .exciteDriveSlope = 0.95f,
    .exciteDriveBase = 1.35f,
    .tapModDepthPerRate = 4.5e-5f,
    .depthLfoHz = 0.31f,
    .depthLfoHzPerBand = 0.09f,
    .depthLfoPhasePerBand = 0.5f,
    .earlyHz = 5800.0f,
    .crossHz = 2200.0f,
    .airHz = 9500.0f,
    .earlyFirstTap = 0.44f,
    .earlySecondTap = 0.27f,
    .crossFirstTap = 0.34f,
    .crossSecondTap = 0.21f,
    .depthDryLoss = 0.18f,
    .depthWetGain = 0.44f,
};

// What differs between the low, mid and high processors apart from their index.
struct BandConstants {
    float exciteAmount;
    float tapSpacing;          // scales the reflection tap times
    float airDamping;          // per unit of depth; 0 = the air filters do not run
    float spreadLineGain;
    float spreadDepthPerRate;  // spread line modulation depth in samples per Hz of rate
    float chainADelayMs[4];
    float chainARateHz[4];
    float chainAPhaseStep;     // start phase of line i = step * i
    float chainBDelayMs[4];
    float chainBRateHz[4];
    float chainBPhaseStep;   // start phase of line i = chainBPhaseStart + step * i
    float detuneCents;
    float detuneUpMs;
    float detuneDownMs;
    float detuneWindowMs;
    float widthLineMs;
    float widthLineDepthMs;
    float widthLineRateHz;
    float widthLineGain;
    float widthLinePhase;
};

inline constexpr BandConstants bandConstantTable[3] = {
    {
        // low
        .exciteAmount = 0.0f,
        .tapSpacing = 1.03f,
        .airDamping = 0.0f,
        .spreadLineGain = 0.46f,
        .spreadDepthPerRate = 7e-5f,
        .chainADelayMs = {0.73f, 1.31f, 2.23f, 3.53f},
        .chainARateHz = {0.19f, 0.31f, 0.43f, 0.59f},
        .chainAPhaseStep = 0.7f,
        .chainBDelayMs = {0.89f, 1.63f, 2.71f, 4.19f},
        .chainBRateHz = {0.23f, 0.37f, 0.53f, 0.67f},
        .chainBPhaseStep = 1.1f,
        .detuneCents = 5.0f,
        .detuneUpMs = 3.7f,
        .detuneDownMs = 5.9f,
        .detuneWindowMs = 28.0f,
        .widthLineMs = 1.13f,
        .widthLineDepthMs = 0.06f,
        .widthLineRateHz = 0.27f,
        .widthLineGain = 0.38f,
        .widthLinePhase = 0.4f,
    },
    {
        // mid
        .exciteAmount = 0.12f,
        .tapSpacing = 1.0f,
        .airDamping = 0.12f,
        .spreadLineGain = 0.55f,
        .spreadDepthPerRate = 1.1e-4f,
        .chainADelayMs = {0.53f, 1.07f, 1.91f, 3.13f},
        .chainARateHz = {0.23f, 0.37f, 0.53f, 0.71f},
        .chainAPhaseStep = 0.9f,
        .chainBDelayMs = {0.79f, 1.57f, 2.63f, 4.09f},
        .chainBRateHz = {0.29f, 0.41f, 0.61f, 0.79f},
        .chainBPhaseStep = 1.3f,
        .detuneCents = 6.8f,
        .detuneUpMs = 4.3f,
        .detuneDownMs = 6.7f,
        .detuneWindowMs = 23.0f,
        .widthLineMs = 0.89f,
        .widthLineDepthMs = 0.09f,
        .widthLineRateHz = 0.33f,
        .widthLineGain = 0.42f,
        .widthLinePhase = 1.1f,
    },
    {
        // high
        .exciteAmount = 0.32f,
        .tapSpacing = 0.95f,
        .airDamping = 0.24f,
        .spreadLineGain = 0.56f,
        .spreadDepthPerRate = 1.3e-4f,
        .chainADelayMs = {0.37f, 0.79f, 1.49f, 2.57f},
        .chainARateHz = {0.29f, 0.41f, 0.61f, 0.83f},
        .chainAPhaseStep = 0.6f,
        .chainBDelayMs = {0.59f, 1.27f, 2.11f, 3.31f},
        .chainBRateHz = {0.31f, 0.47f, 0.67f, 0.89f},
        .chainBPhaseStep = 1.2f,
        .detuneCents = 8.6f,
        .detuneUpMs = 3.1f,
        .detuneDownMs = 5.3f,
        .detuneWindowMs = 18.0f,
        .widthLineMs = 0.61f,
        .widthLineDepthMs = 0.10f,
        .widthLineRateHz = 0.41f,
        .widthLineGain = 0.44f,
        .widthLinePhase = 2.2f,
    },
};

// An index other than 0 or 1 takes the high band's voicing.
inline const BandConstants& bandConstants(int bandIndex) {
    return bandConstantTable[bandIndex == 0 ? 0 : bandIndex == 1 ? 1 : 2];
}

// Early reflection tap times before the spacing factor, t0..t7.
inline constexpr float reflectionTapMs[8] = {3.73f, 8.87f, 15.43f, 21.79f,
                                             4.61f, 10.13f, 16.97f, 23.09f};
