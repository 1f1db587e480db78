// Replaces the global allocation functions for this test executable and counts them, to
// prove that the audio path allocates nothing once the engine is constructed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "dsp/spatial_engine.h"
#include "state/factory_presets.h"
#include "support/signal.h"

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

TEST(Allocation, ProcessingAllocatesNothing) {
    auto engine = testsig::makeEngine(48000.0f, testsig::everyStageActive());
    testsig::Noise noise;
    const long before = allocations.load();
    float l = 0, r = 0;
    for (int i = 0; i < 48000; ++i) {
        if (i % 4800 == 0) {   // live changes from the parameter path as well
            engine->bands[1].width = 0.5f + static_cast<float>(i % 9600) / 4800.0f;
            engine->output.masterDb = static_cast<float>(i % 7) - 3.0f;
            engine->setCrossover(200.0f + static_cast<float>(i / 100), 5000.0f);
            engine->applySettings(presetEngineSettings(factoryPresets[(i / 4800) % factoryPresetCount]));
        }
        engine->processSample(noise.next(), noise.next(), l, r);
        if (i % 960 == 0) {
            engine->meter.animate();
        }
    }
    engine->meter.resetForSilence();
    engine->meter.decaySilentBlock();
    engine->reset();
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
}

}  // namespace
