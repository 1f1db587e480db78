#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// Counts the redesigns of a block's coefficients, so that the audio thread can work from its
// own copy and refresh it only after a redesign. The designer bumps the count after writing
// the coefficients (release); the audio thread that reads the new count (acquire) is then
// sure to read those coefficients, and a redesign still under way bumps the count again when
// it ends, so the copy never stays behind.
//
// Two parameter threads may redesign the same block at once (host automation and an A/B
// switch from the editor). Interleaved, their writes would leave a set made of two designs,
// which for low-frequency sections is unstable and drives the filters to infinity for good.
// So redesigns take turns through a small flag; one takes about a microsecond. The audio
// thread only reads and never waits here.
struct DesignCounter {
    std::uint32_t count = 0;
    std::uint8_t redesigning = 0;

    void bump() { std::atomic_ref<std::uint32_t>(count).fetch_add(1, std::memory_order_release); }
    std::uint32_t read() const {
        return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(count))
            .load(std::memory_order_acquire);
    }
    void beginRedesign() {
        std::atomic_ref<std::uint8_t> flag(redesigning);
        while (flag.exchange(1, std::memory_order_acquire) != 0) {
            std::this_thread::yield();
        }
    }
    void endRedesign() {
        bump();
        std::atomic_ref<std::uint8_t>(redesigning).store(0, std::memory_order_release);
    }
};

// One whole redesign, from the stored frequencies to the last coefficient.
class Redesign {
public:
    explicit Redesign(DesignCounter& counter) : designs(counter) { designs.beginRedesign(); }
    ~Redesign() { designs.endRedesign(); }
    Redesign(const Redesign&) = delete;
    Redesign& operator=(const Redesign&) = delete;

private:
    DesignCounter& designs;
};
