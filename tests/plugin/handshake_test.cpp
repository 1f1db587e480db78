// The audio handshake for real: a host audio thread inside one long processReplacing call
// while the dispatcher thread changes the sample rate or loads a program.
//
// The test host sees that the call is running by watching its output buffer fill, and that
// it is still running by the buffer's last sample; no sleep stands in for synchronisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "module_loader.h"
#include "test_signal.h"
#include "test_host.h"

namespace {

using testhost::Effect;
using testhost::moduleEntry;
using Clock = std::chrono::steady_clock;

constexpr float unwritten = 7.0f;   // never an output sample of this material

float readShared(const float& x) { return std::atomic_ref<float>(const_cast<float&>(x)).load(); }

// Enough frames for the engine to take about `seconds` on this machine, measured first.
int framesLasting(double seconds) {
    Effect probe(moduleEntry());
    constexpr int probeFrames = 48000;
    std::vector<float> l = testhost::sine(440.0, 44100.0, probeFrames, 0.5), r = l, oL(probeFrames), oR(probeFrames);
    probe.processStereo(l, r, oL, oR);   // once to warm up: pages, caches
    // The fastest of a few runs: a probe slowed by other work on the machine would make the
    // block too short once that work stops.
    double fastest = 1.0e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        probe.processStereo(l, r, oL, oR);
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    const double perFrame = fastest / probeFrames;
    const double wanted = seconds / perFrame;
    // The cap bounds the three buffers (480 MB); at the light default program's 11 ns a
    // frame it still gives 0.45 s, well past the 250 ms the dispatcher waits.
    return static_cast<int>(std::min(wanted, 40.0e6));
}

// One long block on its own thread with the output pre-filled, so progress is visible.
struct LongBlock {
    const Effect& fx;
    std::vector<float> input;
    std::vector<float> outL, outR;
    std::thread audio;

    LongBlock(const Effect& effect, int frames)
        : fx(effect), input(static_cast<std::size_t>(frames), 0.25f), outL(input.size(), unwritten),
          outR(input.size(), unwritten) {
        for (std::size_t i = 0; i < input.size(); i += 97) {
            input[i] = -0.25f;   // not silent, so the engine never sleeps
        }
        audio = std::thread([this] {
            float* inputs[2] = {input.data(), input.data()};
            float* outputs[2] = {outL.data(), outR.data()};
            fx.process(inputs, outputs, static_cast<std::int32_t>(input.size()));
        });
        // The first output sample is written inside processBlock, after the handshake count
        // was raised and the reconfiguring flag was found clear.
        while (readShared(outL[0]) == unwritten) {
            std::this_thread::yield();
        }
    }
    bool stillRunning() const { return readShared(outL.back()) == unwritten; }
    ~LongBlock() { audio.join(); }
};

std::vector<float> outputOf(const Effect& fx, const std::vector<float>& material) {
    std::vector<float> l = material, r = material, oL(material.size()), oR(material.size());
    fx.processStereo(l, r, oL, oR);
    oL.insert(oL.end(), oR.begin(), oR.end());
    return oL;
}

TEST(Handshake, SampleRateChangeTimesOutUnderALongBlockAndIsAppliedLater) {
    const int frames = framesLasting(1.0);
    Effect fx(moduleEntry());
    {
        LongBlock block(fx, frames);
        const auto start = Clock::now();
        fx.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        const auto waited = Clock::now() - start;
        ASSERT_TRUE(block.stillRunning()) << "the block ended before the time-out: too short on this machine";
        EXPECT_GE(waited, std::chrono::milliseconds(250));
        EXPECT_LT(waited, std::chrono::milliseconds(1000));
    }
    // The block that held the handshake was processed, never silenced.
    // The pending rate is applied by the next effMainsChanged: from then on the effect sounds
    // exactly like one that was set to 48000 Hz without contention.
    Effect reference(moduleEntry());
    reference.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    const std::vector<float> material = testhost::sine(3000.0, 48000.0, 2048, 0.5);
    EXPECT_NE(outputOf(fx, material), outputOf(reference, material));

    Effect fresh(moduleEntry());
    fresh.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    fx.dispatch(vst2::effMainsChanged, 0, 1);
    EXPECT_EQ(outputOf(fx, material), outputOf(fresh, material));
    // Applied once: another resume changes nothing.
    fx.dispatch(vst2::effMainsChanged, 0, 0);
    fresh.dispatch(vst2::effMainsChanged, 0, 0);
    EXPECT_EQ(outputOf(fx, material), outputOf(fresh, material));
}

TEST(Handshake, ProgramLoadUnderALongBlockKeepsTheNewValues) {
    const int frames = framesLasting(0.6);
    Effect fx(moduleEntry());
    {
        LongBlock block(fx, frames);
        const auto start = Clock::now();
        fx.dispatch(vst2::effSetProgram, 0, 8);
        const auto waited = Clock::now() - start;
        ASSERT_TRUE(block.stillRunning()) << "the block ended before the time-out: too short on this machine";
        EXPECT_GE(waited, std::chrono::milliseconds(50));
        EXPECT_LT(waited, std::chrono::milliseconds(500));
        EXPECT_EQ(fx.dispatch(vst2::effGetProgram), 8);
        EXPECT_NEAR(fx.get(12), 0.68f, 1e-6f);
    }
    // The running state was not cleared under the block: the effect does not yet sound like
    // one that loaded the program at rest. Loading it again at rest clears it.
    Effect atRest(moduleEntry());
    atRest.dispatch(vst2::effSetProgram, 0, 8);
    const std::vector<float> material = testhost::sine(700.0, 44100.0, 2048, 0.5);
    EXPECT_NE(outputOf(fx, material), outputOf(atRest, material));
    Effect again(moduleEntry());
    again.dispatch(vst2::effSetProgram, 0, 8);
    fx.dispatch(vst2::effSetProgram, 0, 8);
    EXPECT_EQ(outputOf(fx, material), outputOf(again, material));
}

TEST(Handshake, WithoutAudioRunningChangesAtOnce) {
    struct Case {
        float rate;
        bool rebuilds;
    };
    // 44100.5 is within 1 Hz of the current rate; 7999 and 384001 are out of range; 8000 Hz
    // runs the engine at 44100 Hz and so sounds like a rebuilt 44100 Hz effect.
    const Case cases[] = {{44100.5f, false}, {7999.0f, false}, {384001.0f, false}, {96000.0f, true}, {8000.0f, true}};
    const std::vector<float> material = testhost::sine(5000.0, 44100.0, 1024, 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Effect fx(moduleEntry());
        Effect untouchedFx(moduleEntry());
        Effect rebuiltFx(moduleEntry());
        outputOf(fx, material);
        outputOf(untouchedFx, material);
        const auto start = Clock::now();
        fx.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, c.rate);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
        rebuiltFx.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, c.rate > 8000.0f ? c.rate : 44100.0f);
        if (c.rebuilds) {
            EXPECT_EQ(outputOf(fx, material), outputOf(rebuiltFx, material));
        } else {
            EXPECT_EQ(outputOf(fx, material), outputOf(untouchedFx, material));
        }
    }
}

}  // namespace
