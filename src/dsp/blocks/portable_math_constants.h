#pragma once

#include <array>

// The constants and series coefficients of the portable functions, shared by the scalar
// form (portable_math.cpp) and the vector forms (portable_math_lanes.h, portable_math_wide.h),
// which must give the same bits.
namespace portable::constants {

// n! is exact in double up to 18!, so 1/n! is the correctly rounded coefficient.
constexpr double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }
constexpr double inv(int n) { return 1.0 / factorial(n); }

// Adding 1.5 * 2^52 leaves no fraction bits, so the sum is rounded to an integer (to
// nearest, ties to even) and that integer sits in the low bits of its pattern. Valid for
// |v| < 2^51; a NaN gives a NaN value and meaningless bits, which then only meet NaNs.
constexpr double roundingShift = 0x1.8p52;

// ln 2 split so that k * ln2Hi is exact for |k| < 2^24 (ln2Hi has 29 significant bits);
// ln2Lo is the rest of ln 2, rounded to double.
constexpr double ln2 = 0x1.62e42fefa39efp-1;
constexpr double ln2Hi = 0x1.62e42ffp-1;
constexpr double ln2Lo = -0x1.718432a1b0e26p-35;
constexpr double invLn2 = 0x1.71547652b82fep+0;

// pi/2 split the same way: pio2Hi has 33 significant bits, so k * pio2Hi is exact and
// x - k * pio2Hi cancels exactly for |k| < 2^20, i.e. |x| below about 1.6e6.
constexpr double pio2Hi = 0x1.921fb544p+0;
constexpr double pio2Lo = 0x1.0b4611a626331p-34;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;

constexpr double sqrt2 = 0x1.6a09e667f3bcdp+0;

// Taylor coefficients of e^r - 1 beyond r, split into even and odd powers so that the two
// Horner chains run side by side.
constexpr std::array<double, 6> expEven = {inv(2), inv(4), inv(6), inv(8), inv(10), inv(12)};
constexpr std::array<double, 6> expOdd = {inv(3), inv(5), inv(7), inv(9), inv(11), inv(13)};

// sin r = r + r^3 (-1/3! + r^2/5! - ...), cos r = 1 - r^2/2 + r^4 (1/4! - r^2/6! + ...).
// On |r| <= pi/4 the first omitted terms, r^17/17! and r^18/18!, are below 2^-54.
constexpr std::array<double, 7> sinTail = {-inv(3),  inv(5), -inv(7), inv(9),
                                           -inv(11), inv(13), -inv(15)};
constexpr std::array<double, 7> cosTail = {inv(4),  -inv(6), inv(8), -inv(10),
                                           inv(12), -inv(14), inv(16)};

// log(m) = 2 atanh(s) = 2 s (1 + s^2/3 + s^4/5 + ...); with |s| <= 3 - 2 sqrt(2) ~ 0.172 the
// first omitted term, s^21/21, is below 2^-55 of the sum.
constexpr std::array<double, 9> atanhTail = {1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9, 1.0 / 11,
                                             1.0 / 13, 1.0 / 15, 1.0 / 17, 1.0 / 19};

}  // namespace portable::constants
