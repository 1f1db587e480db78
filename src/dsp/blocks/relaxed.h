#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

// A value that one thread writes and another reads while audio runs (a target, a filter
// coefficient, a meter reading). It is stored as a plain field so the structures that hold
// it stay copyable, and every access goes through std::atomic_ref with relaxed order: each
// value stands alone, so a reader sees the old value or the new one, never a torn mix.
template <typename T>
struct Relaxed {
    static_assert(sizeof(T) == 4 || sizeof(T) == 1, "shared values are 32 or 8 bits");
    static_assert(std::is_trivially_copyable_v<T>);

    alignas(std::atomic_ref<T>::required_alignment) T value{};

    constexpr Relaxed() = default;
    constexpr Relaxed(T v) : value(v) {}  // NOLINT: implicit, so fields read like plain values
    Relaxed(const Relaxed& other) : value(other.load()) {}
    Relaxed& operator=(const Relaxed& other) {
        store(other.load());
        return *this;
    }
    Relaxed& operator=(T v) {
        store(v);
        return *this;
    }

    T load() const {
        return std::atomic_ref<T>(const_cast<T&>(value)).load(std::memory_order_relaxed);
    }
    void store(T v) { std::atomic_ref<T>(value).store(v, std::memory_order_relaxed); }
    operator T() const { return load(); }  // NOLINT: implicit on purpose
};

static_assert(std::atomic_ref<float>::is_always_lock_free);
static_assert(std::atomic_ref<std::uint8_t>::is_always_lock_free);
static_assert(std::atomic_ref<std::int32_t>::is_always_lock_free);
static_assert(sizeof(Relaxed<float>) == 4 && sizeof(Relaxed<std::uint8_t>) == 1);

using SharedFloat = Relaxed<float>;
using SharedFlag = Relaxed<std::uint8_t>;
using SharedInt = Relaxed<std::int32_t>;
