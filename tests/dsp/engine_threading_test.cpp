// An audio thread processing while other threads write every kind of target, redesign the
// filters, apply snapshots and animate the meter, as hosts and the editor do. Run under
// ThreadSanitizer: every shared value is a relaxed atomic, so no race may be reported.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "dsp/spatial_engine.h"
#include "platform/denormal_mode.h"
#include "support/signal.h"

namespace {

TEST(EngineThreading, AudioRunsWhileTargetsSnapshotsAndMeterMove) {
    auto engine = testsig::makeEngine(48000.0f, testsig::everyStageActive());
    std::atomic<bool> stop{false};
    std::atomic<long> badSamples{0};
    std::atomic<long> processed{0};

    std::thread audio([&] {
        ScopedFlushDenormals flush;
        testsig::Noise noise;
        float l = 0, r = 0;
        while (!stop.load()) {
            for (int i = 0; i < 256; ++i) {
                engine->processSample(noise.next(), noise.next(), l, r);
                if (!std::isfinite(l) || !std::isfinite(r)) {
                    badSamples.fetch_add(1);
                }
            }
            processed.fetch_add(256);
        }
    });
    std::thread automation([&] {
        for (int i = 0; !stop.load(); ++i) {
            const float v = static_cast<float>(i % 100) / 100.0f;
            BandProcessor& band = engine->bands[i % 3];
            band.width = 2.0f * v;
            band.depth = v;
            band.spread = 1.0f - v;
            band.phaseRecovery = v;
            band.gravity = 2.0f * v - 1.0f;
            band.mute = (i % 17 == 0) ? 1 : 0;
            band.solo = (i % 23 == 0) ? 1 : 0;
            engine->setCrossover(40.0f + 3960.0f * v, 500.0f + 17500.0f * (1.0f - v));
            engine->subMono.setFrequency(20.0f + 280.0f * v);
            engine->subMono.enabled = (i % 2) != 0 ? 1 : 0;
            engine->output.dryWet = v;
            engine->output.masterDb = 24.0f * v - 12.0f;
            engine->output.bypass = (i % 29 == 0) ? 1 : 0;
        }
    });
    std::thread slots([&] {
        EngineSettings a = testsig::everyStageActive();
        EngineSettings b;
        for (int i = 0; !stop.load(); ++i) {
            EngineSettings captured;
            engine->captureSettings(captured);
            engine->applySettings(i % 2 == 0 ? a : b);
            engine->snapSmoothing();
        }
    });
    std::thread editor([&] {
        while (!stop.load()) {
            engine->meter.animate();
            float seen = engine->meter.correlation + engine->meter.peakLeft + engine->meter.peakRight;
            for (const FieldParticle& p : engine->meter.particles) {
                seen += p.x + p.y;
            }
            EXPECT_TRUE(std::isfinite(seen));
            std::this_thread::yield();
        }
    });

    while (processed.load() < 48000 * 3) {
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    automation.join();
    slots.join();
    editor.join();
    EXPECT_EQ(badSamples.load(), 0);
}

}  // namespace
