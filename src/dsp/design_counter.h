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
    // After copying the coefficients under the count `design` (read()): whether the copy is
    // one whole design, that is no redesign overlapped it. A copy that is not whole may mix
    // two designs, which for low sections is unstable: the audio thread then keeps its last
    // whole copy and tries again later, so it never runs a mixed set, however long it keeps
    // a copy (a block's length, for instance). The flag is read by a read-modify-write that
    // leaves it as it is (it never waits): ordered after the copy, it either comes before a
    // redesign's acquiring exchange, whose writes the copy then cannot have seen, or sees
    // that redesign's flag, or its end and so its count.
    bool wholeSince(std::uint32_t design) {
        const std::uint8_t flag =
            std::atomic_ref<std::uint8_t>(redesigning).fetch_add(0, std::memory_order_acq_rel);
        return flag == 0 && read() == design;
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
