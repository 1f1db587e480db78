#pragma once

#include <atomic>
#include <cstdint>

// Counts the redesigns of a block's coefficients, so that the audio thread can work from its
// own copy and refresh it only after a redesign. The designer bumps the count after writing
// the coefficients (release); the audio thread that reads the new count (acquire) is then
// sure to read those coefficients, and a redesign still under way bumps the count again when
// it ends, so the copy never stays behind.
struct DesignCounter {
    std::uint32_t count = 0;

    void bump() { std::atomic_ref<std::uint32_t>(count).fetch_add(1, std::memory_order_release); }
    std::uint32_t read() const {
        return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(count))
            .load(std::memory_order_acquire);
    }
};
