#pragma once

#include "float4.h"

// The portable functions of portable_math.h on four lanes at once: per lane the same double
// arithmetic in the same order as the scalar function, two lanes per SSE2 register, so every
// lane returns the scalar function's bits.
namespace portable {

// Only the lanes set in `bits` are computed (bit i for lane i); the others come back
// unspecified. Lanes 1 and 2 alone cost one double register, as do lanes 0 and 1.
Float4 cos(Float4 x, int bits = 0xF) noexcept;
Float4 exp(Float4 x, int bits = 0xF) noexcept;
Float4 log1p(Float4 x, int bits = 0xF) noexcept;

}   // namespace portable
