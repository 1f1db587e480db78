#pragma once

#include <immintrin.h>

#include "dsp/wide/biquad_pair_wide.h"
#include "dsp/wide/wide_target.h"

namespace wide {

// x / divisor for a divisor known beforehand, without the divider, which the divides by
// values (and the square roots) beside it keep busy: the product by the divisor's rounded
// reciprocal, mended once by its remainder, which the fused multiply-add gives exactly. Where
// the product is within an ulp of the quotient this rounds as the divide does; for the
// engine's divisor (1.05) that holds for every x of magnitude 1e-30 to 1e30 and for +0
// (checked over every float; vector_paths_test checks the engine's range). It gives +0 for -0
// and NaN for infinities: only for values known to be neither.
VZ_WIDE_INLINE inline Float8 quotientFused(Float8 x, float divisor) {
    const __m256 d = _mm256_set1_ps(divisor);
    const __m256 reciprocal = _mm256_set1_ps(1.0f / divisor);
    const __m256 q = _mm256_mul_ps((__m256)x, reciprocal);
    const __m256 remainder = _mm256_fnmadd_ps(q, d, (__m256)x);
    return (Float8)_mm256_fmadd_ps(remainder, reciprocal, q);
}

}   // namespace wide
