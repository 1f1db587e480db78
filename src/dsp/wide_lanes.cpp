#include "wide_lanes.h"

// GCC's check asks the processor (CPUID) and the operating system (XGETBV: the upper halves
// are saved on a task switch).
bool wideLanesAvailable() { return __builtin_cpu_supports("avx2"); }
