#pragma once

#include <vector>

#include "bench_audio.h"
#include "headless_editor.h"

// An instance with the demo's preset and a second of noise behind it, so the meters,
// particles and levels hold what a playing editor shows, with its editor host and session.
// The same every run: the noise and the particles follow fixed seeds.
struct PlayingConsole : HeadlessEditor {
    PlayingConsole() {
        plugin->loadProgram(1);
        std::vector<float> outL(bench::blockFrames), outR(bench::blockFrames);
        for (unsigned b = 0; b < 100; ++b) {
            std::vector<float> inL = bench::noiseBlock(2 * b + 1),
                               inR = bench::noiseBlock(2 * b + 2);
            float* in[2] = {inL.data(), inR.data()};
            float* out[2] = {outL.data(), outR.data()};
            plugin->processBlock(in, out, bench::blockFrames);
            host.animate();
        }
        host.state.meterLevelLeft = 0.5f;
        host.state.meterLevelRight = 0.45f;
        host.state.correlationDisplay = 0.4f;
    }

    // What the timer does before each animated frame; the meters and the correlation readout
    // move every frame as they do while audio plays.
    void step() {
        host.animate();
        odd = !odd;
        host.state.meterLevelLeft = odd ? 0.5f : 0.55f;
        host.state.meterLevelRight = odd ? 0.45f : 0.4f;
        host.state.correlationDisplay = odd ? 0.4f : 0.3f;
    }

    bool odd = false;
};
