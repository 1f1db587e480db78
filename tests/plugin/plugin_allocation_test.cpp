// Replaces the global allocation functions for this process (the module's calls come here
// too) and counts them while the module processes audio, after its first block.
#include <gtest/gtest.h>

#include "support/counting_allocator.h"

#include <vector>

#include "module_loader.h"
#include "test_signal.h"
#include "test_host.h"
#include "vst2/vendor_calls.h"

namespace {

TEST(PluginAllocation, AudioAndParameterCallsAllocateNothingAfterTheFirstBlock) {
    testhost::Effect fx(testhost::moduleEntry());
    ASSERT_NE(fx.effect, nullptr);
    fx.dispatch(vst2::effSetProgram, 0, 4);
    constexpr int frames = 512;
    testhost::Noise noise;
    std::vector<float> l(frames), r(frames), oL(frames), oR(frames);
    float* inputs[2] = {l.data(), r.data()};
    float* outputs[2] = {oL.data(), oR.data()};
    auto fill = [&](float level) {
        for (int i = 0; i < frames; ++i) {
            l[static_cast<std::size_t>(i)] = level * noise.next();
            r[static_cast<std::size_t>(i)] = level * noise.next();
        }
    };
    fill(0.5f);
    fx.process(inputs, outputs, frames);

    // The test host records what the plug-in tells it (a value set through setParameter may
    // move others with it); its record is sized up front so only the plug-in's own
    // allocations count.
    testhost::automateCalls().clear();
    testhost::automateCalls().reserve(400 * 29);
    long during = 0;
    for (int block = 0; block < 400; ++block) {
        // Loud, then silent long enough to sleep, then loud again; automation in between, as
        // hosts that automate on the audio thread send it.
        fill(block < 100 || block > 300 ? 0.5f : 0.0f);
        if (block % 25 == 0) {
            // Each pair of the monitoring switches in turn, delta's chunked path among them.
            fx.dispatch(vst2::effVendorSpecific, vendorcall::listen, (block / 25) % 4);
        }
        const long before = testalloc::allocationCount();
        fx.set(block % 28, static_cast<float>(block % 10) / 10.0f);
        (void)fx.get(block % 29);
        fx.process(inputs, outputs, block % 7 == 0 ? frames / 3 : frames);
        during += testalloc::allocationCount() - before;
    }
    EXPECT_EQ(during, 0);
    EXPECT_TRUE(testhost::allFinite(oL));
}

}  // namespace
