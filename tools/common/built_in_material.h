#pragma once

#include <vector>

// Demo and check material generated in code, the same bits on every build: a wide pad, a
// mono bass line, drum-like noise bursts and an anti-phase passage, peaking about 3 dB
// below full scale.
struct StereoBuffer {
    float sampleRate = 48000.0f;
    std::vector<float> left;
    std::vector<float> right;

    int frames() const { return static_cast<int>(left.size()); }
};

StereoBuffer builtInMaterial(float seconds = 10.0f, float sampleRate = 48000.0f);
