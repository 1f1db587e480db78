#pragma once

// The voicing of the three bands: everything that differs between the low, mid and high
// processors apart from their index.
struct BandConstants {
    float centreHz;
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
    float chainBPhaseStep;     // start phase of line i = 1.57 + step * i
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
    {120.0f, 0.0f, 1.03f, 0.0f, 0.46f, 7e-5f,
     {0.73f, 1.31f, 2.23f, 3.53f}, {0.19f, 0.31f, 0.43f, 0.59f}, 0.7f,
     {0.89f, 1.63f, 2.71f, 4.19f}, {0.23f, 0.37f, 0.53f, 0.67f}, 1.1f,
     5.0f, 3.7f, 5.9f, 28.0f, 1.13f, 0.06f, 0.27f, 0.38f, 0.4f},
    {1200.0f, 0.12f, 1.0f, 0.12f, 0.55f, 1.1e-4f,
     {0.53f, 1.07f, 1.91f, 3.13f}, {0.23f, 0.37f, 0.53f, 0.71f}, 0.9f,
     {0.79f, 1.57f, 2.63f, 4.09f}, {0.29f, 0.41f, 0.61f, 0.79f}, 1.3f,
     6.8f, 4.3f, 6.7f, 23.0f, 0.89f, 0.09f, 0.33f, 0.42f, 1.1f},
    {7500.0f, 0.32f, 0.95f, 0.24f, 0.56f, 1.3e-4f,
     {0.37f, 0.79f, 1.49f, 2.57f}, {0.29f, 0.41f, 0.61f, 0.83f}, 0.6f,
     {0.59f, 1.27f, 2.11f, 3.31f}, {0.31f, 0.47f, 0.67f, 0.89f}, 1.2f,
     8.6f, 3.1f, 5.3f, 18.0f, 0.61f, 0.10f, 0.41f, 0.44f, 2.2f},
};

// An index other than 0 or 1 takes the high band's voicing.
inline const BandConstants& bandConstants(int bandIndex) {
    return bandConstantTable[bandIndex == 0 ? 0 : bandIndex == 1 ? 1 : 2];
}

// Early reflection tap times before the spacing factor, t0..t7.
inline constexpr float reflectionTapMs[8] = {3.73f, 8.87f, 15.43f, 21.79f,
                                             4.61f, 10.13f, 16.97f, 23.09f};
