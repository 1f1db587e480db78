#pragma once

// The 256-bit (AVX2) forms are compiled for AVX2 function by function, never a whole file:
// a file built with -mavx2 would give the inline functions of the headers it shares with the
// 128-bit forms AVX2 bodies, and the linker may keep those copies for every caller, so a
// processor without AVX2 would meet them. Each wide form carries VZ_WIDE; its helpers, which
// only wide forms call, VZ_WIDE_INLINE. Both are GNU attributes, which also go after the
// parameters of a lambda. The target includes the fused multiply-add, which every processor
// with AVX2 we run on has (cpuHasAvx2 asks for both); the compiler never fuses on its own
// (-ffp-contract=off), so only the forms that ask for it by name use it.
#define VZ_WIDE __attribute__((target("avx2,fma")))
#define VZ_WIDE_INLINE __attribute__((target("avx2,fma"), always_inline))

// The 512-bit (AVX-512) forms likewise, function by function. Their target includes AVX2 and FMA,
// so VZ_WIDE_INLINE helpers inline into them; a VZ_WIDE form cannot call a VZ_WIDER_INLINE one.
// They are written with GCC's vector types and builtins rather than the AVX-512 intrinsics,
// several of which raise false "maybe uninitialized" warnings inside GCC 12's own headers.
#define VZ_WIDER __attribute__((target("avx2,fma,avx512f,avx512vl,avx512dq,avx512bw")))
#define VZ_WIDER_INLINE \
    __attribute__((target("avx2,fma,avx512f,avx512vl,avx512dq,avx512bw"), always_inline))
