#include "dsp/wide/cpu_features.h"

#include <cpuid.h>

#include <cstdint>

bool cpuHasAvx2() {
    // GCC's check asks the processor (CPUID) and the operating system (XGETBV: the upper
    // halves are saved on a task switch). The explicit initialisation covers a call from a
    // constructor that runs before the runtime's own, as in a module being loaded. The wide
    // forms' target includes the fused multiply-add (wide_target.h).
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool cpuHasAvx512() {
    // Asked of the processor itself: Windows' own question for the saved register state
    // answers without the 512-bit state under some loaders, though the processor and the
    // kernel keep it.
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!cpuHasAvx2() || __get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0) {
        return false;
    }
    // The operating system saves the xmm and ymm state (bits 1, 2), the opmask registers and
    // both halves of the upper zmm state (bits 5, 6, 7) on a task switch.
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr std::uint32_t zmmState = 0xe6;
    if ((low & zmmState) != zmmState) {
        return false;
    }
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return false;
    }
    constexpr unsigned needed = bit_AVX512F | bit_AVX512DQ | bit_AVX512BW | bit_AVX512VL;
    return (b & needed) == needed;
}
