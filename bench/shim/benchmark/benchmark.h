#pragma once

// Our own benchmark layer for the Windows build, where no Google Benchmark package exists.
// It offers the part of that library's interface the suites under bench/ use, so one source
// builds against either: State with the range-for loop, iterations(), range(), timing
// pauses, items and bytes processed, user counters with their flags, DoNotOptimize,
// ClobberMemory, BENCHMARK(fn) with Name/Arg/Args/ArgName/Unit/MinTime/Iterations,
// BENCHMARK_CAPTURE(fn, case, args...) and BENCHMARK_MAIN(). Each benchmark grows its iteration count until one run lasts at least
// the minimum time (0.3 s unless --benchmark_min_time says otherwise), then reports that run.
// Only wall-clock time is measured, on one thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace benchmark {

using IterationCount = std::int64_t;

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

// A user counter: a value and how the report turns it into a figure.
class Counter {
public:
    enum Flags : std::uint32_t {
        kDefaults = 0,
        kIsRate = 1u << 0,                 // divided by the measured seconds
        kAvgThreads = 1u << 1,             // divided by the threads: one here, so no change
        kIsIterationInvariant = 1u << 2,   // multiplied by the iterations
        kIsIterationInvariantRate = kIsRate | kIsIterationInvariant,
        kAvgIterations = 1u << 3,          // divided by the iterations
        kAvgIterationsRate = kIsRate | kAvgIterations,
        kInvert = 1u << 31,                // the figure is 1 / result
    };
    enum OneK { kIs1000 = 1000, kIs1024 = 1024 };   // base of the k, M, G suffixes

    Counter(double v = 0.0, Flags f = kDefaults, OneK k = kIs1000)  // NOLINT: implicit
        : value(v), flags(f), oneK(k) {}
    operator double() const { return value; }  // NOLINT: implicit, as a plain number

    double value;
    Flags flags;
    OneK oneK;
};

constexpr Counter::Flags operator|(Counter::Flags a, Counter::Flags b) {
    return static_cast<Counter::Flags>(static_cast<std::uint32_t>(a) |
                                       static_cast<std::uint32_t>(b));
}

using UserCounters = std::map<std::string, Counter>;

class State {
public:
    // The range-for loop counts down the iterations with the clock running.
    class Iterator {
    public:
        struct [[maybe_unused]] Value {};   // `for (auto _ : state)` needs no name use
        Iterator() = default;
        Iterator(State* owner, IterationCount count) : state(owner), remaining(count) {}
        Value operator*() const { return {}; }
        Iterator& operator++() {
            --remaining;
            return *this;
        }
        bool operator!=(const Iterator&) const {
            if (remaining > 0) [[likely]] {
                return true;
            }
            state->finishLoop();
            return false;
        }

    private:
        State* state = nullptr;
        IterationCount remaining = 0;
    };

    State(IterationCount iterations, std::vector<std::int64_t> argValues);

    Iterator begin() {
        startLoop();
        return Iterator(this, maxIterations);
    }
    Iterator end() { return {}; }
    bool KeepRunning();

    IterationCount iterations() const { return loopStarted ? maxIterations : 0; }
    std::int64_t range(std::size_t index = 0) const;
    void PauseTiming();
    void ResumeTiming();
    void SkipWithError(const char* message);
    void SetItemsProcessed(std::int64_t items) { itemsProcessed = items; }
    std::int64_t items_processed() const { return itemsProcessed; }
    void SetBytesProcessed(std::int64_t bytes) { bytesProcessed = bytes; }
    std::int64_t bytes_processed() const { return bytesProcessed; }
    void SetLabel(const std::string& text) { label = text; }

    UserCounters counters;
    const IterationCount maxIterations;

    // Read by the runner after the benchmark function returns.
    double elapsedSeconds() const { return elapsed.count(); }
    bool failed() const { return !errorMessage.empty(); }
    const std::string& error() const { return errorMessage; }
    const std::string& labelText() const { return label; }

private:
    using Clock = std::chrono::steady_clock;
    void startLoop();
    void finishLoop();

    std::vector<std::int64_t> args;
    Clock::time_point resumedAt{};
    std::chrono::duration<double> elapsed{0.0};
    bool timing = false;
    bool loopStarted = false;
    bool loopFinished = false;
    IterationCount keepRunningLeft = 0;
    std::int64_t itemsProcessed = 0;
    std::int64_t bytesProcessed = 0;
    std::string label;
    std::string errorMessage;
};

namespace internal {

using Function = std::function<void(State&)>;

// One registered benchmark and its argument sets; each set is run and reported on its own.
class Benchmark {
public:
    Benchmark(std::string benchmarkName, Function body);

    Benchmark* Name(const std::string& name);
    Benchmark* Arg(std::int64_t value);
    Benchmark* Args(const std::vector<std::int64_t>& values);
    Benchmark* ArgName(const std::string& name);
    Benchmark* ArgNames(const std::vector<std::string>& names);
    Benchmark* Unit(TimeUnit unit);
    Benchmark* MinTime(double seconds);
    Benchmark* Iterations(IterationCount count);
    Benchmark* UseRealTime() { return this; }   // wall-clock time is all this layer measures

    std::string name;
    Function function;
    std::vector<std::vector<std::int64_t>> argSets;
    std::vector<std::string> argNames;
    TimeUnit unit = kNanosecond;
    double minSeconds = 0.0;   // 0: the command line's or the default
    IterationCount fixedIterations = 0;
};

Benchmark* registerBenchmark(const char* name, Function function);
int runMain(int argc, char** argv);

}  // namespace internal

internal::Benchmark* RegisterBenchmark(const char* name, internal::Function function);
void Initialize(int* argc, char** argv);
bool ReportUnrecognizedArguments(int argc, char** argv);
std::size_t RunSpecifiedBenchmarks();
void Shutdown();

// Make the compiler assume the value is read (and, for a non-const one, changed) here, so
// the computation that produced it is neither dropped nor hoisted out of the loop.
template <typename T>
inline __attribute__((always_inline)) void DoNotOptimize(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}
template <typename T>
inline __attribute__((always_inline)) void DoNotOptimize(T& value) {
    asm volatile("" : "+m,r"(value) : : "memory");
}
// Make the compiler assume all memory is read and written here.
inline __attribute__((always_inline)) void ClobberMemory() { asm volatile("" : : : "memory"); }

}  // namespace benchmark

#define VZ_BENCHMARK_JOIN2(a, b) a##b
#define VZ_BENCHMARK_JOIN(a, b) VZ_BENCHMARK_JOIN2(a, b)

#define BENCHMARK(...)                                                           \
    [[maybe_unused]] static ::benchmark::internal::Benchmark* VZ_BENCHMARK_JOIN( \
        vzRegisteredBenchmark, __COUNTER__) =                                    \
        ::benchmark::internal::registerBenchmark(#__VA_ARGS__, __VA_ARGS__)

// Registers "fn/case", which calls fn(state, args...).
#define BENCHMARK_CAPTURE(function, caseName, ...)                                  \
    [[maybe_unused]] static ::benchmark::internal::Benchmark* VZ_BENCHMARK_JOIN(    \
        vzRegisteredBenchmark, __COUNTER__) = ::benchmark::internal::registerBenchmark( \
        #function "/" #caseName,                                                    \
        [](::benchmark::State& vzState) { function(vzState, __VA_ARGS__); })

#define BENCHMARK_MAIN()                                                               \
    int main(int argc, char** argv) { return ::benchmark::internal::runMain(argc, argv); } \
    int main(int, char**)
