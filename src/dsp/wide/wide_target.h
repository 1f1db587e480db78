#pragma once

// The 256-bit (AVX2) forms are compiled for AVX2 function by function, never a whole file:
// a file built with -mavx2 would give the inline functions of the headers it shares with the
// 128-bit forms AVX2 bodies, and the linker may keep those copies for every caller, so a
// processor without AVX2 would meet them. Each wide form carries VZ_WIDE; its helpers, which
// only wide forms call, VZ_WIDE_INLINE. Both are GNU attributes, which also go after the
// parameters of a lambda.
#define VZ_WIDE __attribute__((target("avx2")))
#define VZ_WIDE_INLINE __attribute__((target("avx2"), always_inline))
