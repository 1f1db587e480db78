/*
 * Times registered benchmark functions and prints a table of the results. Registration fills a
 * process-wide list; the main routine then reads the flags into shared options, expands each entry
 * into one instance per argument set, keeps those whose name matches the filter and runs them one
 * after another. Each attempt calls the function with a fresh State, which carries the clock, the
 * arguments and the counters, and the attempt is repeated with more iterations until it has lasted
 * long enough. Flags have to be parsed before the run, since the filter, the list mode and the
 * default minimum time come from the options.
 */
#include "benchmark/benchmark.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <utility>

namespace benchmark {

namespace {

constexpr double defaultMinSeconds = 0.3;
// Ends the search for a long enough run when the body takes almost no time, so runInstance cannot
// loop forever.
constexpr IterationCount iterationLimit = 1'000'000'000;

struct Options {
    // As a regular expression this matches any name with at least one character, so every named
    // benchmark runs by default.
    std::string filter = ".";
    double minSeconds = defaultMinSeconds;
    bool listOnly = false;
};

Options& options() {
    static Options value;
    return value;
}

// A function-local static, built on first use, because benchmarks register from namespace-scope
// initialisers in other source files, whose order against this one is not fixed. Entries are held
// by pointer so that a Benchmark keeps its address when the vector grows: registerBenchmark hands
// that address out for chained calls, and Instance stores it.
std::vector<std::unique_ptr<internal::Benchmark>>& registry() {
    static std::vector<std::unique_ptr<internal::Benchmark>> value;
    return value;
}

// "1.5" or "1.5s"; anything else is rejected.
bool parseSeconds(const char* text, double& seconds) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // The first test catches text with no number at all, the last one trailing characters other
    // than a single "s". On failure the caller's value is left as it was.
    if (end == text || value <= 0.0 || (*end != '\0' && std::strcmp(end, "s") != 0)) {
        return false;
    }
    seconds = value;
    return true;
}

// Returns the text after "flag=", or null if the argument is something else. The check for '='
// keeps a longer flag with the same beginning from matching, and also turns down the flag without
// a value, which Initialize then leaves in argv as unrecognized.
const char* flagValue(const char* argument, const char* flag) {
    const std::size_t length = std::strlen(flag);
    if (std::strncmp(argument, flag, length) == 0 && argument[length] == '=') {
        return argument + length + 1;
    }
    return nullptr;
}

// A figure with the k/M/G/T (or m/u/n) suffix that keeps it between 1 and the base;
// binary multiples (base 1024) are marked Ki, Mi, ...
std::string humanReadable(double value, Counter::OneK oneK) {
    static const char* const bigSuffixes[] = {"", "k", "M", "G", "T", "P"};
    static const char* const smallSuffixes[] = {"", "m", "u", "n", "p"};
    const double base = oneK == Counter::kIs1024 ? 1024.0 : 1000.0;
    std::string suffix;
    int step = 0;
    if (std::fabs(value) >= base) {
        // The step limit keeps the index inside the suffix table. With base 1000, 48000 is divided
        // once and prints as "48k"; values beyond the last suffix simply keep more digits.
        while (std::fabs(value) >= base && step < 5) {
            value /= base;
            ++step;
        }
        suffix = std::string(bigSuffixes[step]) + (oneK == Counter::kIs1024 ? "i" : "");
    } else if (value != 0.0 && std::fabs(value) < 1.0) {
        // Small values go up by thousands whichever base was asked for: 0.00052 becomes 0.52, then
        // 520, and prints as "520u". Zero is kept out by the condition above, as it would never
        // reach 1.
        while (std::fabs(value) < 1.0 && step < 4) {
            value *= 1000.0;
            ++step;
        }
        suffix = smallSuffixes[step];
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text + suffix;
}

// Keeps about three significant digits without an exponent for large values: 123.4 gives "123",
// 12.34 gives "12.3" and 1.234 gives "1.23".
std::string formatTime(double value) {
    char text[32];
    if (value >= 100.0) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else if (value >= 10.0) {
        std::snprintf(text, sizeof text, "%.1f", value);
    } else {
        std::snprintf(text, sizeof text, "%.3g", value);
    }
    return text;
}

double unitScale(TimeUnit unit) {
    switch (unit) {
        case kSecond: return 1.0;
        case kMillisecond: return 1e3;
        case kMicrosecond: return 1e6;
        // Nanoseconds leave the switch for the final return, which also covers a value outside the
        // enumeration.
        case kNanosecond: break;
    }
    return 1e9;
}

const char* unitName(TimeUnit unit) {
    switch (unit) {
        case kSecond: return "s";
        case kMillisecond: return "ms";
        case kMicrosecond: return "us";
        case kNanosecond: break;
    }
    return "ns";
}

// The counter as the report shows it, after its flags are applied to the measured run.
double finalValue(const Counter& counter, IterationCount iterations, double seconds) {
    // The order of the steps matters: scaling by iterations comes first, then the division by
    // time, and the inversion last. For 1000 iterations of 512 samples in 0.01 s, a counter of
    // 512000 / 1e9 with rate and invert becomes 0.000512, then 0.0512, then 19.5, the nanoseconds
    // per sample.
    double value = counter.value;
    if (counter.flags & Counter::kIsIterationInvariant) {
        value *= static_cast<double>(iterations);
    }
    if (counter.flags & Counter::kAvgIterations) {
        value /= static_cast<double>(iterations);
    }
    if (counter.flags & Counter::kIsRate) {
        value /= seconds;
    }
    if (counter.flags & Counter::kInvert) {
        value = 1.0 / value;
    }
    return value;
}

// One benchmark with one set of arguments. The pointer is borrowed from the registry, which never
// drops an entry.
struct Instance {
    const internal::Benchmark* benchmark;
    std::vector<std::int64_t> args;
    std::string name;
};

std::vector<Instance> instances() {
    std::vector<Instance> list;
    for (const auto& b : registry()) {
        // Without argument sets the benchmark still runs once, under its plain name and with no
        // arguments.
        if (b->argSets.empty()) {
            list.push_back({b.get(), {}, b->name});
            continue;
        }
        for (const auto& args : b->argSets) {
            std::string name = b->name;
            for (std::size_t i = 0; i < args.size(); ++i) {
                name += '/';
                // Arguments beyond the given names, or with an empty name, show only their value.
                // "Biquad/process" with the name "sections" and the value 20 becomes
                // "Biquad/process/sections:20", and this full name is what the filter sees.
                if (i < b->argNames.size() && !b->argNames[i].empty()) {
                    name += b->argNames[i] + ':';
                }
                name += std::to_string(args[i]);
            }
            list.push_back({b.get(), args, name});
        }
    }
    return list;
}

// The next iteration count: aim 40 % past the minimum time, but grow at most tenfold while
// a run is too short to predict from.
IterationCount nextIterations(IterationCount iterations, double seconds, double minSeconds) {
    double factor = 10.0;
    if (seconds > 0.0) {
        // With a minimum of 0.3 s, 1000 iterations that took 0.1 s give a factor of 4.2 and so
        // 4200 next. A run of 0.01 s is under a tenth of the minimum and goes up tenfold instead.
        factor = std::min(10.0, 1.4 * minSeconds / seconds);
        if (seconds < 0.1 * minSeconds) {
            factor = 10.0;
        }
    }
    const double next = std::ceil(static_cast<double>(iterations) * std::max(factor, 1.1));
    // At least one more iteration than before, so the search always advances until it meets the
    // limit.
    return std::min(iterationLimit, std::max(iterations + 1, static_cast<IterationCount>(next)));
}

// When error is not empty the run was skipped and the other fields keep their defaults.
struct Result {
    IterationCount iterations = 0;
    double seconds = 0.0;
    std::string error;
    std::vector<std::pair<std::string, std::string>> figures;   // name, formatted value
    std::string label;
};

Result runInstance(const Instance& instance) {
    const internal::Benchmark& b = *instance.benchmark;
    // A benchmark's own minimum time wins over the command line's; zero or less means it has none.
    const double minSeconds = b.minSeconds > 0.0 ? b.minSeconds : options().minSeconds;
    IterationCount iterations = b.fixedIterations > 0 ? b.fixedIterations : 1;
    for (;;) {
        // The whole function runs again on each attempt, its setup included, and the new State
        // starts with no time or counters from the attempt before.
        State state(iterations, instance.args);
        b.function(state);
        // Checked before the time is looked at: a skipped run may never have entered its loop, and
        // its short time would otherwise lead to further attempts.
        if (state.failed()) {
            Result result;
            result.error = state.error();
            return result;
        }
        const double seconds = state.elapsedSeconds();
        // A fixed iteration count is accepted after a single run, however short it was.
        const bool done = b.fixedIterations > 0 || seconds >= minSeconds ||
                          iterations >= iterationLimit;
        if (!done) {
            iterations = nextIterations(iterations, seconds, minSeconds);
            continue;
        }
        Result result;
        result.iterations = state.iterations();
        result.seconds = seconds;
        result.label = state.labelText();
        const auto rate = [&](std::int64_t amount) {
            return static_cast<double>(amount) / seconds;
        };
        if (state.bytes_processed() > 0) {
            result.figures.emplace_back(
                "bytes_per_second",
                humanReadable(rate(state.bytes_processed()), Counter::kIs1024) + "/s");
        }
        if (state.items_processed() > 0) {
            result.figures.emplace_back(
                "items_per_second",
                humanReadable(rate(state.items_processed()), Counter::kIs1000) + "/s");
        }
        for (const auto& [name, counter] : state.counters) {
            const double value = finalValue(counter, result.iterations, seconds);
            // An inverted rate is time per thing, not things per second, so it gets no "/s".
            const bool perSecond = (counter.flags & Counter::kIsRate) &&
                                   !(counter.flags & Counter::kInvert);
            result.figures.emplace_back(name,
                                        humanReadable(value, counter.oneK) + (perSecond ? "/s" : ""));
        }
        return result;
    }
}

}  // namespace

State::State(IterationCount iterations, std::vector<std::int64_t> argValues)
    : maxIterations(iterations), args(std::move(argValues)) {}

// The clock starts as the last step, which keeps the setup ahead of the loop out of the measured
// time.
void State::startLoop() {
    loopStarted = true;
    ResumeTiming();
}

void State::finishLoop() {
    // Only the first call stops the clock, so calling again after the end changes nothing.
    if (!loopFinished) {
        loopFinished = true;
        PauseTiming();
    }
}

// With a maximum of 3 this returns true three times; the fourth call stops the clock and returns
// false, as does any later one.
bool State::KeepRunning() {
    if (!loopStarted) {
        startLoop();
        keepRunningLeft = maxIterations;
    }
    if (keepRunningLeft > 0) {
        --keepRunningLeft;
        return true;
    }
    finishLoop();
    return false;
}

std::int64_t State::range(std::size_t index) const {
    if (index >= args.size()) {
        std::fprintf(stderr, "benchmark: range(%zu) asked of a benchmark with %zu arguments\n",
                     index, args.size());
        std::exit(1);
    }
    return args[index];
}

// Adds the stretch since the last resume to the total, so time may be gathered in several pieces.
// The flag makes a second pause, or a second resume, harmless to the sum.
void State::PauseTiming() {
    if (timing) {
        elapsed += Clock::now() - resumedAt;
        timing = false;
    }
}

void State::ResumeTiming() {
    if (!timing) {
        resumedAt = Clock::now();
        timing = true;
    }
}

// Only records the message; the body has to return by itself. A null or empty message is replaced,
// since the report recognises a skipped run by its non-empty error text.
void State::SkipWithError(const char* message) {
    errorMessage = message != nullptr && *message != '\0' ? message : "skipped with an error";
}

namespace internal {

Benchmark::Benchmark(std::string benchmarkName, Function body)
    : name(std::move(benchmarkName)), function(std::move(body)) {}

Benchmark* Benchmark::Name(const std::string& newName) {
    name = newName;
    return this;
}

// Each call adds a separate run: Arg(1)->Arg(20) gives two instances with one argument each,
// whereas Args({1, 20}) gives one instance with two.
Benchmark* Benchmark::Arg(std::int64_t value) {
    argSets.push_back({value});
    return this;
}

Benchmark* Benchmark::Args(const std::vector<std::int64_t>& values) {
    argSets.push_back(values);
    return this;
}

// Replaces any names set before and labels the first argument only.
Benchmark* Benchmark::ArgName(const std::string& argName) {
    argNames = {argName};
    return this;
}

Benchmark* Benchmark::ArgNames(const std::vector<std::string>& names) {
    argNames = names;
    return this;
}

Benchmark* Benchmark::Unit(TimeUnit newUnit) {
    unit = newUnit;
    return this;
}

Benchmark* Benchmark::MinTime(double seconds) {
    minSeconds = seconds;
    return this;
}

Benchmark* Benchmark::Iterations(IterationCount count) {
    fixedIterations = count;
    return this;
}

Benchmark* registerBenchmark(const char* name, Function function) {
    registry().push_back(std::make_unique<Benchmark>(name, std::move(function)));
    return registry().back().get();
}

int runMain(int argc, char** argv) {
    Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever is left is an error and
    // nothing is run.
    if (ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RunSpecifiedBenchmarks();
    Shutdown();
    return 0;
}

}  // namespace internal

internal::Benchmark* RegisterBenchmark(const char* name, internal::Function function) {
    return internal::registerBenchmark(name, std::move(function));
}

// Takes the flags this layer knows out of argv; the rest stay for the caller.
void Initialize(int* argc, char** argv) {
    // Starts at 1 to keep the program name. Unknown arguments are moved down in place, which works
    // because kept never passes i.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* argument = argv[i];
        if (const char* value = flagValue(argument, "--benchmark_filter")) {
            options().filter = value;
        } else if (const char* seconds = flagValue(argument, "--benchmark_min_time")) {
            if (!parseSeconds(seconds, options().minSeconds)) {
                std::fprintf(stderr, "benchmark: bad --benchmark_min_time '%s'\n", seconds);
                std::exit(1);
            }
        } else if (std::strcmp(argument, "--benchmark_list_tests") == 0 ||
                   std::strcmp(argument, "--benchmark_list_tests=true") == 0) {
            options().listOnly = true;
        } else if (std::strcmp(argument, "--help") == 0) {
            std::printf(
                "usage: %s [--benchmark_filter=REGEX] [--benchmark_min_time=SECONDS]\n"
                "          [--benchmark_list_tests]\n",
                argv[0]);
            std::exit(0);
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
}

bool ReportUnrecognizedArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::fprintf(stderr, "%s: unrecognized argument '%s'\n", argv[0], argv[i]);
    }
    return argc > 1;
}

std::size_t RunSpecifiedBenchmarks() {
    std::regex filter;
    try {
        filter = std::regex(options().filter);
    } catch (const std::regex_error&) {
        std::fprintf(stderr, "benchmark: bad --benchmark_filter '%s'\n", options().filter.c_str());
        std::exit(1);
    }
    std::vector<Instance> chosen;
    for (Instance& instance : instances()) {
        // A search, not a full match: "Block" selects every name that contains it.
        if (std::regex_search(instance.name, filter)) {
            chosen.push_back(std::move(instance));
        }
    }
    if (options().listOnly) {
        for (const Instance& instance : chosen) {
            std::printf("%s\n", instance.name.c_str());
        }
        return chosen.size();
    }

    std::size_t nameWidth = 10;
    for (const Instance& instance : chosen) {
        nameWidth = std::max(nameWidth, instance.name.size() + 1);
    }
    const int width = static_cast<int>(nameWidth);
    std::printf("Benchmarks (our own layer; each run lasts at least %.2g s)\n",
                options().minSeconds);
    const std::string rule(nameWidth + 48, '-');
    std::printf("%s\n%-*s %20s %12s  %s\n%s\n", rule.c_str(), width, "Benchmark",
                "Time/iteration", "Iterations", "Counters", rule.c_str());
    // Flushed here and after each row, so that progress shows during long runs even when the
    // output goes to a pipe or a file.
    std::fflush(stdout);

    for (const Instance& instance : chosen) {
        const Result result = runInstance(instance);
        if (!result.error.empty()) {
            std::printf("%-*s ERROR: %s\n", width, instance.name.c_str(), result.error.c_str());
            std::fflush(stdout);
            continue;
        }
        const TimeUnit unit = instance.benchmark->unit;
        // For example, 0.3 s over 1000 iterations is 0.0003 s each, shown as 0.3 in milliseconds
        // or 300000 in nanoseconds.
        const double perIteration =
            result.seconds / static_cast<double>(result.iterations) * unitScale(unit);
        const std::string time = formatTime(perIteration) + " " + unitName(unit);
        std::string figures;
        for (const auto& [name, value] : result.figures) {
            figures += (figures.empty() ? "" : " ") + name + '=' + value;
        }
        if (!result.label.empty()) {
            figures += (figures.empty() ? "" : " ") + result.label;
        }
        std::printf("%-*s %20s %12lld  %s\n", width, instance.name.c_str(), time.c_str(),
                    static_cast<long long>(result.iterations), figures.c_str());
        std::fflush(stdout);
    }
    // Counts the selected instances, including those that ended with an error.
    return chosen.size();
}

void Shutdown() {}

}  // namespace benchmark
