// An audio thread processing while other threads write every kind of target, redesign the
// filters, apply snapshots and animate the meter, as hosts and the editor do. Run under
// ThreadSanitizer: every shared value is a relaxed atomic, so no race may be reported.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "dsp/engine/spatial_engine.h"
#include "platform/denormal_mode.h"
#include "support/signal.h"

namespace {

// Four threads share one engine until stop is set: one processes audio, one writes targets, one
// captures and applies settings, and one animates the meter. The main thread waits for enough
// audio, then joins them all.
TEST(EngineThreading, AudioRunsWhileTargetsSnapshotsAndMeterMove) {
    auto engine = testsig::makeEngine(48000.0f, testsig::everyStageActive());
    std::atomic<bool> stop{false};
    std::atomic<long> badSamples{0};
    std::atomic<long> processed{0};

    std::thread audio([&] {
        // Floating-point modes belong to a thread, so this must be constructed inside the audio
        // thread.
        ScopedFlushDenormals flush;
        testsig::Noise noise;
        float left[256];
        float right[256];
        // Blocks alternate between processSample and processBlock, as the plug-in calls it.
        for (long block = 0; !stop.load(); ++block) {
            // Processing is in place and overwrites the buffers, so each block needs fresh noise.
            for (int i = 0; i < 256; ++i) {
                left[i] = noise.next();
                right[i] = noise.next();
            }
            if (block % 2 == 0) {
                for (int i = 0; i < 256; ++i) {
                    engine->processSample(left[i], right[i], left[i], right[i]);
                }
            } else {
                engine->processBlock(left, right, left, right, 256);
            }
            for (int i = 0; i < 256; ++i) {
                if (!std::isfinite(left[i]) || !std::isfinite(right[i])) {
                    badSamples.fetch_add(1);
                }
            }
            processed.fetch_add(256);
        }
    });
    std::thread automation([&] {
        for (int i = 0; !stop.load(); ++i) {
            // v climbs from 0 to 0.99 and starts again; since 100 and 3 share no factor, every
            // band gets every value.
            const float v = static_cast<float>(i % 100) / 100.0f;
            BandControls& band = engine->controls.bands[i % 3];
            band.width = 2.0f * v;
            band.depth = v;
            band.spread = 1.0f - v;
            band.phaseRecovery = v;
            band.gravity = 2.0f * v - 1.0f;
            band.mute = (i % 17 == 0) ? 1 : 0;
            band.solo = (i % 23 == 0) ? 1 : 0;
            // The two crossovers move towards each other and pass: from v = 0.84 on, the low
            // request lies above the high one, so their separation is exercised too.
            engine->setCrossover(40.0f + 3960.0f * v, 500.0f + 17500.0f * (1.0f - v));
            engine->controls.subMono.setFrequency(20.0f + 280.0f * v);
            engine->controls.subMono.enabled = (i % 2) != 0 ? 1 : 0;
            engine->controls.output.dryWet = v;
            engine->controls.output.masterDb = 24.0f * v - 12.0f;
            engine->controls.output.bypass = (i % 29 == 0) ? 1 : 0;
        }
    });
    std::thread slots([&] {
        EngineSettings a = testsig::everyStageActive();
        EngineSettings b;
        for (int i = 0; !stop.load(); ++i) {
            EngineSettings captured;
            engine->captureSettings(captured);
            // Alternating between full and default settings makes whole groups of targets change
            // while the automation thread writes the same ones.
            engine->applySettings(i % 2 == 0 ? a : b);
            engine->snapSmoothing();
        }
    });
    std::thread editor([&] {
        while (!stop.load()) {
            engine->meter.animate();
            // Summing the fields reads them all, and one isfinite then covers the float values;
            // the counter adds just 0 or 1.
            const float seen = engine->meter.correlation + engine->meter.peakLeft + engine->meter.peakRight +
                               static_cast<float>(engine->meter.freshStarts.load() & 1u);
            EXPECT_TRUE(std::isfinite(seen));
            std::this_thread::yield();
        }
    });

    // Progress is counted in samples, 144000 or three seconds of audio, so a slow sanitizer run
    // still does the same minimum of work.
    while (processed.load() < 48000 * 3) {
        std::this_thread::yield();
    }
    // Each loop ends only on this flag, so it must be set before the joins; the joins in turn must
    // come before the final count is read and the engine is destroyed.
    stop = true;
    audio.join();
    automation.join();
    slots.join();
    editor.join();
    EXPECT_EQ(badSamples.load(), 0);
}

}  // namespace
