// Replaces the global allocation functions for this test executable and counts them, to
// prove that the audio path allocates nothing once the engine is constructed.
#include <gtest/gtest.h>

#include <vector>

#include "support/counting_allocator.h"

#include "dsp/engine/spatial_engine.h"
#include "state/factory_presets.h"
#include "support/signal.h"

namespace {

TEST(Allocation, ProcessingAllocatesNothing) {
    const long probe = testalloc::allocationCount();
    static int* volatile kept = nullptr;   // kept, so the compiler cannot elide the pair
    kept = new int(1);
    delete kept;   // the counter is really in place
    ASSERT_GT(testalloc::allocationCount(), probe);

    auto engine = testsig::makeEngine(48000.0f, testsig::everyStageActive());
    testsig::Noise noise;
    constexpr int blockFrames = 480;
    std::vector<float> left(blockFrames), right(blockFrames);
    const long before = testalloc::allocationCount();
    float l = 0, r = 0;
    // Blocks alternate between processSample and processBlock.
    for (int i = 0; i < 48000; i += blockFrames) {
        if (i % 4800 == 0) {   // live changes from the parameter path as well
            engine->controls.bands[1].width = 0.5f + static_cast<float>(i % 9600) / 4800.0f;
            engine->controls.output.masterDb = static_cast<float>(i % 7) - 3.0f;
            engine->setCrossover(200.0f + static_cast<float>(i / 100), 5000.0f);
            engine->applySettings(presetEngineSettings(factoryPresets[(i / 4800) % factoryPresetCount]));
        }
        for (int k = 0; k < blockFrames; ++k) {
            left[k] = noise.next();
            right[k] = noise.next();
        }
        if (i / blockFrames % 2 == 0) {
            for (int k = 0; k < blockFrames; ++k) {
                engine->processSample(left[k], right[k], left[k], right[k]);
            }
        } else {
            engine->processBlock(left.data(), right.data(), left.data(), right.data(), blockFrames);
        }
        l = left[blockFrames - 1];
        r = right[blockFrames - 1];
        if (i % 960 == 0) {
            engine->meter.animate();
        }
    }
    engine->meter.resetForSilence();
    engine->meter.decaySilentBlock();
    engine->reset();
    EXPECT_EQ(testalloc::allocationCount() - before, 0);
    EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
}

}  // namespace
