#include "dsp/blocks/portable_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <vector>

namespace {

// Floats in ordinal order: consecutive floats have consecutive ordinals, across zero too,
// so the ulp distance is a difference and "every float near c" is a range of ordinals.
std::int64_t ordinal(float x) {
    const auto bits = static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(x));
    return bits & 0x80000000 ? 0x80000000 - bits : bits;
}
float fromOrdinal(std::int64_t n) {
    const auto bits = static_cast<std::uint32_t>(n < 0 ? 0x80000000 - n : n);
    return std::bit_cast<float>(bits);
}

// Inputs are generated without the C library, so every build sweeps the same floats.
struct Range {
    enum Kind { Evenly, Around, Ordinals, NearMultiples } kind;
    double a, b;  // Evenly, Ordinals: lo, hi. Around: centre. NearMultiples: step, largest |x|
    int count;    // points (Evenly, Ordinals) or floats on each side (Around, NearMultiples)
};
Range evenly(double lo, double hi, int points) { return {Range::Evenly, lo, hi, points}; }
Range ordinals(double lo, double hi, int points) { return {Range::Ordinals, lo, hi, points}; }
Range around(double centre, int side) { return {Range::Around, centre, 0.0, side}; }
Range nearMultiples(double step, double largest, int side) {
    return {Range::NearMultiples, step, largest, side};
}

void addAround(std::vector<float>& out, float centre, int side) {
    for (std::int64_t n = ordinal(centre) - side; n <= ordinal(centre) + side; ++n)
        out.push_back(fromOrdinal(n));
}

std::vector<float> inputs(const Range& range) {
    std::vector<float> out;
    switch (range.kind) {
    case Range::Evenly:
        for (int i = 0; i < range.count; ++i) {
            const double t = static_cast<double>(i) / (range.count - 1);
            out.push_back(static_cast<float>(range.a + (range.b - range.a) * t));
        }
        break;
    case Range::Around:
        addAround(out, static_cast<float>(range.a), range.count);
        break;
    case Range::Ordinals: {  // log-spaced for one sign, covering every binade
        const std::int64_t lo = ordinal(static_cast<float>(range.a));
        const std::int64_t hi = ordinal(static_cast<float>(range.b));
        for (int i = 0; i < range.count; ++i)
            out.push_back(fromOrdinal(lo + (hi - lo) * i / (range.count - 1)));
        break;
    }
    case Range::NearMultiples:  // the hardest arguments for range reduction
        for (int k = -static_cast<int>(range.b / range.a); k * range.a <= range.b; ++k)
            addAround(out, static_cast<float>(k * range.a), range.count);
        break;
    }
    return out;
}

struct Function {
    const char* name;
    float (*portable)(float);
    double (*reference)(double);  // the C library in double, then rounded to float
    std::vector<Range> ranges;
};

constexpr double pi = 3.14159265358979323846;

const std::vector<Function>& functions() {
    static const std::vector<Function> table = {
        {"cos",
         portable::cos,
         [](double x) { return std::cos(x); },
         {
             evenly(0.0, 2.0 * pi, 1 << 20),   // the crossfade weight's phase
             evenly(-1e4, 1e4, 1 << 20),
             ordinals(1e-30, 1.0, 1 << 16),
             around(pi / 2, 1 << 15),
             around(pi, 1 << 15),
             around(3 * pi / 2, 1 << 15),
             around(2 * pi, 1 << 15),
             nearMultiples(pi / 2, 1e4, 16),
         }},
        {"exp",
         portable::exp,
         [](double x) { return std::exp(x); },
         {
             evenly(-8.72, 0.0, 1 << 20),   // the exciter's antiderivative
             evenly(-110.0, 95.0, 1 << 20),  // past both ends: 0 and +inf
             ordinals(-1e-30, -100.0, 1 << 16),
             ordinals(1e-30, 100.0, 1 << 16),
             around(0.0, 1 << 15),
             around(88.7228394, 1 << 12),   // overflow
             around(-87.3365479, 1 << 12),  // results turn subnormal
             around(-103.972076, 1 << 12),  // and then 0
         }},
        {"log1p",
         portable::log1p,
         [](double x) { return std::log1p(x); },
         {
             evenly(1.6e-4, 1.0, 1 << 20),  // the exciter's antiderivative
             evenly(-0.999, 4.0, 1 << 20),
             ordinals(1e-45, 3e38, 1 << 18),
             ordinals(-1e-45, -0.99, 1 << 16),
             around(-0.99999, 1 << 16),  // towards -1
             around(0.0, 1 << 15),
         }},
        {"tanh",
         portable::tanh,
         [](double x) { return std::tanh(x); },
         {
             evenly(-3.64, 4.36, 1 << 20),  // the exciter's curve
             evenly(-12.0, 12.0, 1 << 20),
             ordinals(1e-45, 3e38, 1 << 17),
             ordinals(-1e-45, -3e38, 1 << 17),
             around(0.0, 1 << 15),
             around(9.01, 1 << 14),  // where it saturates to 1
         }},
    };
    return table;
}

TEST(PortableMath, WithinOneUlpAndAlmostAlwaysCorrectlyRounded) {
    for (const Function& f : functions()) {
        SCOPED_TRACE(f.name);
        std::int64_t points = 0, misrounded = 0, worstUlp = 0;
        float worstAt = 0.0f;
        for (const Range& range : f.ranges) {
            for (const float x : inputs(range)) {
                const float got = f.portable(x);
                const float want = static_cast<float>(f.reference(static_cast<double>(x)));
                ++points;
                if (std::isnan(want) && std::isnan(got)) continue;
                const std::int64_t ulp = std::llabs(ordinal(got) - ordinal(want));
                misrounded += ulp != 0;
                if (ulp > worstUlp) {
                    worstUlp = ulp;
                    worstAt = x;
                }
            }
        }
        std::cout << f.name << ": " << points << " points, " << misrounded
                  << " not correctly rounded, worst " << worstUlp << " ulp at " << worstAt << '\n';
        EXPECT_LE(worstUlp, 1) << "at " << worstAt;
        // A polynomial a few terms short still lands within 1 ulp but misses the correctly
        // rounded result once in thousands; full accuracy misses it almost never. (The
        // reference itself rounds twice, so it is occasionally the one that is off.)
        EXPECT_LE(misrounded * 1'000'000, points) << misrounded << " of " << points;
    }
}

TEST(PortableMath, SpecialValues) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; float (*f)(float); float x, want; };
    const Case cases[] = {
        {"cos", portable::cos, 0.0f, 1.0f},
        {"cos", portable::cos, -0.0f, 1.0f},
        {"cos", portable::cos, inf, nan},
        {"cos", portable::cos, nan, nan},
        {"exp", portable::exp, 0.0f, 1.0f},
        {"exp", portable::exp, -0.0f, 1.0f},
        {"exp", portable::exp, 1e6f, inf},
        {"exp", portable::exp, inf, inf},
        {"exp", portable::exp, -1e6f, 0.0f},
        {"exp", portable::exp, -inf, 0.0f},
        {"exp", portable::exp, nan, nan},
        {"log1p", portable::log1p, 0.0f, 0.0f},
        {"log1p", portable::log1p, 1e-30f, 1e-30f},
        {"log1p", portable::log1p, -1.0f, -inf},
        {"log1p", portable::log1p, -2.0f, nan},
        {"log1p", portable::log1p, inf, inf},
        {"log1p", portable::log1p, -inf, nan},
        {"log1p", portable::log1p, nan, nan},
        {"tanh", portable::tanh, 0.0f, 0.0f},
        {"tanh", portable::tanh, -0.0f, -0.0f},
        {"tanh", portable::tanh, 1e-30f, 1e-30f},
        {"tanh", portable::tanh, -1e-40f, -1e-40f},
        {"tanh", portable::tanh, 3e38f, 1.0f},
        {"tanh", portable::tanh, -inf, -1.0f},
        {"tanh", portable::tanh, inf, 1.0f},
        {"tanh", portable::tanh, nan, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "(" << c.x << ")");
        const float got = c.f(c.x);
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(c.want))
                << got;
        }
    }
}

// The Linux and Windows builds must compute the same samples. The hash of every output of
// the sweeps above was taken from the native build; the cross-compiled tests, run under
// Wine, check it bit for bit. A deliberate change of the functions changes it: take the
// new value from the native build's failure message.
TEST(PortableMath, SameBitsOnEveryBuild) {
    std::uint64_t hash = 14695981039346656037u;  // 64-bit FNV-1a
    for (const Function& f : functions())
        for (const Range& range : f.ranges)
            for (const float x : inputs(range)) {
                hash ^= std::bit_cast<std::uint32_t>(f.portable(x));
                hash *= 1099511628211u;
            }
    EXPECT_EQ(hash, 0x367cafff61f34aacu);
}

}  // namespace
