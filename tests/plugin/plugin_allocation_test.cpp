// Replaces the global allocation functions for this process (the module's calls come here
// too) and counts them while the module processes audio, after its first block.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "module_loader.h"
#include "test_signal.h"
#include "test_host.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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

    long during = 0;
    for (int block = 0; block < 400; ++block) {
        // Loud, then silent long enough to sleep, then loud again; automation in between, as
        // hosts that automate on the audio thread send it.
        fill(block < 100 || block > 300 ? 0.5f : 0.0f);
        const long before = allocations.load();
        fx.set(block % 28, static_cast<float>(block % 10) / 10.0f);
        (void)fx.get(block % 29);
        fx.process(inputs, outputs, block % 7 == 0 ? frames / 3 : frames);
        during += allocations.load() - before;
    }
    EXPECT_EQ(during, 0);
    EXPECT_TRUE(testhost::allFinite(oL));
}

}  // namespace
