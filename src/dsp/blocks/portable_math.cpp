#include "dsp/blocks/portable_math.h"

#include "dsp/blocks/portable_math_constants.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

// Everything below is IEEE double arithmetic in the written order (the build forbids
// fused multiply-add and fast-math), so both compilers produce the same bits. The
// polynomials are Taylor series, carried far enough that the first omitted term is below
// 2^-54 of the result: the double value is then ~2^-52 from the truth, and rounding it to
// float misses the correctly rounded result only when the truth lies that close to a
// float midpoint.

namespace portable {
namespace {

using namespace constants;

struct Rounded {
    double value;
    std::uint64_t bits;  // the integer, two's complement
};

Rounded roundNearest(double v) {
    const double shifted = v + roundingShift;
    return {shifted - roundingShift,
            std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(roundingShift)};
}

// 2^k for k in [-1022, 1023], built from the exponent field.
double powerOfTwo(std::uint64_t k) { return std::bit_cast<double>((k + 1023) << 52); }

// y = k * ln 2 + r with |r| <= ln(2)/2 (a hair more at the rounding boundary).
struct Ln2Reduced {
    double r;
    std::uint64_t k;
};

Ln2Reduced reduceByLn2(double y) {
    const Rounded k = roundNearest(y * invLn2);
    return {(y - k.value * ln2Hi) - k.value * ln2Lo, k.bits};
}

// c[0] + t (c[1] + t (c[2] + ...)). Spelled out at compile time rather than as a loop,
// which the compiler may keep and so serialise chains meant to run side by side.
template <std::size_t I = 0, std::size_t N>
double horner(double t, const std::array<double, N>& c) {
    if constexpr (I + 1 == N) {
        return c[I];
    } else {
        return c[I] + t * horner<I + 1>(t, c);
    }
}

// e^r - 1 for |r| <= ln(2)/2, accurate relative to e^r - 1, so tiny r keep their precision.
// The first omitted term, r^14/14!, is below 2^-56 of the result.
double expm1Reduced(double r) {
    const double r2 = r * r;
    return r + r2 * (horner(r2, expEven) + r * horner(r2, expOdd));
}

}  // namespace

float cos(float x) noexcept {
    const double xd = static_cast<double>(x);
    const Rounded k = roundNearest(xd * twoOverPi);
    const double r = (xd - k.value * pio2Hi) - k.value * pio2Lo;  // |r| <= pi/4
    const double r2 = r * r;
    const double sinR = r + r * r2 * horner(r2, sinTail);
    const double cosR = 1.0 - 0.5 * r2 + r2 * r2 * horner(r2, cosTail);
    // cos(k * pi/2 + r) is cos r, -sin r, -cos r, sin r for k = 0, 1, 2, 3 (mod 4).
    const std::uint64_t quadrant = k.bits & 3;
    const double v = (quadrant & 1) != 0 ? sinR : cosR;
    return static_cast<float>(((quadrant + 1) & 2) != 0 ? -v : v);
}

float exp(float x) noexcept {
    double y = static_cast<double>(x);
    // Beyond these the float result is +inf or 0 anyway; the clamp keeps 2^k a normal
    // double. Both comparisons are false for NaN, which passes through to the result.
    y = y < -104.0 ? -104.0 : y;
    y = y > 89.0 ? 89.0 : y;
    const Ln2Reduced reduced = reduceByLn2(y);
    return static_cast<float>(powerOfTwo(reduced.k) * (1.0 + expm1Reduced(reduced.r)));
}

float log1p(float x) noexcept {
    if (!(x > -1.0f && x <= std::numeric_limits<float>::max())) {
        if (x == -1.0f) return -std::numeric_limits<float>::infinity();
        return x > 0.0f ? x : std::numeric_limits<float>::quiet_NaN();  // +inf, or NaN
    }
    const double xd = static_cast<double>(x);
    const double u = 1.0 + xd;
    // 1 + x rounds when x is below 2^-29 or huge; c is what the rounding dropped, and
    // log(u + c) = log(u) + c/u to double precision. c is exact for u <= 2 (u - 1 is
    // exact there); above, c/u is below 2^-53 of the result and does not matter.
    const double c = xd - (u - 1.0);

    // u = 2^e * m with m in [sqrt(1/2), sqrt(2)): u is a positive normal double here.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(u);
    const std::uint64_t mantissaBits = (std::uint64_t{1} << 52) - 1;
    double m = std::bit_cast<double>((bits & mantissaBits) | std::bit_cast<std::uint64_t>(1.0));
    double e = static_cast<double>(static_cast<int>(bits >> 52) - 1023);
    const bool aboveSqrt2 = m > sqrt2;
    m = aboveSqrt2 ? 0.5 * m : m;
    e = aboveSqrt2 ? e + 1.0 : e;

    // log(m) = 2 atanh(s) with s = (m - 1)/(m + 1); m - 1 is exact.
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double s2 = s * s;
    const double logM = 2.0 * s + 2.0 * s * s2 * horner(s2, atanhTail);
    // No cancellation: when e != 0, |e ln 2| >= 0.69 is at least twice |log m| <= 0.35.
    return static_cast<float>(e * ln2 + logM + c / u);
}

float tanh(float x) noexcept {
    double a = std::fabs(static_cast<double>(x));
    // tanh(a) rounds to 1 in float from a ~ 9.01 on; the clamp also keeps e^-2a normal.
    // False for NaN, which passes through.
    a = a > 10.0 ? 10.0 : a;

    // tanh(a) = -em / (2 + em) with em = e^-2a - 1: computing em directly, rather than
    // e^-2a and then subtracting 1, keeps small a accurate. em = 2^k (e^r - 1) + (2^k - 1)
    // with k <= 0 and no harmful cancellation (for k = 0 the second term is zero).
    const Ln2Reduced reduced = reduceByLn2(-2.0 * a);
    const double scale = powerOfTwo(reduced.k);
    const double em = scale * expm1Reduced(reduced.r) + (scale - 1.0);
    const float magnitude = std::fabs(static_cast<float>(-em / (2.0 + em)));

    // Copy the sign bit of x, so tanh(-0) = -0 and tanh is odd bit for bit.
    const std::uint32_t sign = std::bit_cast<std::uint32_t>(x) & 0x80000000u;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | sign);
}

}  // namespace portable
