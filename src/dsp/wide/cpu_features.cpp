#include "dsp/wide/cpu_features.h"

bool cpuHasAvx2() {
    // GCC's check asks the processor (CPUID) and the operating system (XGETBV: the upper
    // halves are saved on a task switch). The explicit initialisation covers a call from a
    // constructor that runs before the runtime's own, as in a module being loaded.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
