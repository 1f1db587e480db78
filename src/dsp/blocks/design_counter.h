#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// Counts the changes of a block's stored design frequencies, so that the audio thread, which
// designs the block's sections itself (see FrequencyGlide), takes them anew only after a
// change. The parameter thread bumps the count after writing the frequencies (release); the
// audio thread that reads the new count (acquire) is then sure to read those frequencies, and
// a change still under way bumps the count again when it ends, so the copy never stays behind.
//
// Two parameter threads may change the same block at once (host automation and an A/B
// switch from the editor). Interleaved, their writes would leave a pair made of two settings
// (a low crossover of one with a high crossover of the other). So changes take turns through
// a small flag; one takes a few nanoseconds. The audio thread only reads and never waits here.
struct DesignCounter {
    std::uint32_t count = 0;
    std::uint8_t redesigning = 0;

    void bump() { std::atomic_ref<std::uint32_t>(count).fetch_add(1, std::memory_order_release); }
    std::uint32_t read() const {
        return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(count))
            .load(std::memory_order_acquire);
    }
    // After copying the frequencies under the count `design` (read()): whether the copy is
    // one whole setting, that is no change overlapped it. When it is not, the audio thread
    // keeps its last whole copy and tries again later. The flag is read by a
    // read-modify-write that leaves it as it is (it never waits): ordered after the copy, it
    // either comes before a change's acquiring exchange, whose writes the copy then cannot
    // have seen, or sees that change's flag, or its end and so its count.
    bool wholeSince(std::uint32_t design) {
        const std::uint8_t flag =
            std::atomic_ref<std::uint8_t>(redesigning).fetch_add(0, std::memory_order_acq_rel);
        return flag == 0 && read() == design;
    }
    void beginChange() {
        std::atomic_ref<std::uint8_t> flag(redesigning);
        while (flag.exchange(1, std::memory_order_acquire) != 0) {
            std::this_thread::yield();
        }
    }
    void endChange() {
        bump();
        std::atomic_ref<std::uint8_t>(redesigning).store(0, std::memory_order_release);
    }
};

// One whole change of the stored frequencies.
class DesignChange {
public:
    explicit DesignChange(DesignCounter& counter) : designs(counter) { designs.beginChange(); }
    ~DesignChange() { designs.endChange(); }
    DesignChange(const DesignChange&) = delete;
    DesignChange& operator=(const DesignChange&) = delete;

private:
    DesignCounter& designs;
};
