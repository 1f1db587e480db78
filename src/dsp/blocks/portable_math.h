#pragma once

// The transcendental functions the audio path calls per sample. The Linux and Windows
// builds link different C runtimes whose float functions differ in the last bit (and the
// Windows one is slow), so the engine takes these instead: plain double arithmetic in a
// fixed order, no C-library call, rounded once to float. Each returns the correctly
// rounded float in all but vanishingly rare cases (never more than 1 ulp off), and both
// builds return the same bits.
namespace portable {

// For |x| up to about 1.6e6 (the engine uses [0, 2*pi]); beyond, the range reduction
// loses bits.
float cos(float x) noexcept;
// +inf above about 88.72 and 0 below about -103.97; subnormal from about -87.34 down.
float exp(float x) noexcept;
// log(1 + x) for x > -1, accurate for tiny x; -inf at -1, NaN below.
float log1p(float x) noexcept;
// Any x; exactly +-1 for |x| above about 9, and tanh(x) == x for tiny x.
float tanh(float x) noexcept;

}  // namespace portable
