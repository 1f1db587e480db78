// The plug-in under ThreadSanitizer, driven as hosts drive it: an audio thread processing
// while another host thread automates every parameter (slot switches included) and the
// dispatcher thread switches programs, loads chunks of both forms, reads chunks and displays,
// and changes the sample rate through the audio handshake. No race may be reported and the
// output stays finite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plugin/effect_descriptor.h"
#include "test_signal.h"
#include "test_host.h"

namespace {

TEST(PluginThreading, AudioRunsWhileHostThreadsAutomateLoadAndReconfigure) {
    testhost::Effect fx(createEffect);
    ASSERT_NE(fx.effect, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> badSamples{0};
    std::atomic<long> soundingBlocks{0};   // blocks the engine processed (not silenced or asleep)

    std::thread audio([&] {
        constexpr int frames = 128;
        testhost::Noise noise;
        std::vector<float> l(frames), r(frames), oL(frames), oR(frames);
        for (long block = 0; !stop.load(); ++block) {
            // Loud and silent stretches, so the sleep and the wake-up run too.
            const float level = (block / 80) % 2 == 0 ? 0.5f : 0.0f;
            for (int i = 0; i < frames; ++i) {
                l[static_cast<std::size_t>(i)] = level * noise.next();
                r[static_cast<std::size_t>(i)] = level * noise.next();
            }
            fx.processStereo(l, r, oL, oR);
            if (testhost::peak(oL) > 0.0f) {
                soundingBlocks.fetch_add(1);
            }
            for (int i = 0; i < frames; ++i) {
                if (!std::isfinite(oL[static_cast<std::size_t>(i)]) || !std::isfinite(oR[static_cast<std::size_t>(i)])) {
                    badSamples.fetch_add(1);
                }
            }
            blocks.fetch_add(1);
        }
    });
    std::thread automation([&] {
        for (int i = 0; !stop.load(); ++i) {
            const int index = i % 29;
            fx.set(index, static_cast<float>((i * 7) % 101) / 100.0f);
            const float v = fx.get((i * 5) % 29);
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
        }
    });
    std::thread dispatcher([&] {
        float binary[29];
        for (int i = 0; i < 29; ++i) {
            binary[i] = static_cast<float>(i) / 29.0f;
        }
        const float rates[] = {48000.0f, 44100.0f, 96000.0f, 8000.0f};
        for (int i = 0; !stop.load(); ++i) {
            fx.dispatch(vst2::effSetProgram, 0, i % 32);
            fx.set(2, static_cast<float>(i % 11) / 10.0f);
            fx.set(28, static_cast<float>(i % 3) / 2.0f);
            const std::string saved = fx.chunk();
            fx.setChunk(saved);
            fx.setChunk(binary, sizeof binary);
            char text[64];
            fx.dispatch(vst2::effGetParamDisplay, i % 29, 0, text);
            fx.dispatch(vst2::effGetProgramName, 0, 0, text);
            if (i % 8 == 0) {
                fx.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rates[(i / 8) % 4]);
                fx.dispatch(vst2::effMainsChanged, 0, i % 2);
            }
            // Paced like a user-interface thread, so that most blocks run the engine rather
            // than the silence of a rebuild.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    while (blocks.load() < 10000 || soundingBlocks.load() < 1500) {
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    automation.join();
    dispatcher.join();
    EXPECT_EQ(badSamples.load(), 0);
    EXPECT_EQ(fx.dispatch(vst2::effClose), 1);
}

}  // namespace
