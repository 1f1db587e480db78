#pragma once

#include <xmmintrin.h>

// Flush-to-zero and denormals-are-zero for the scope of one audio block: the engine adds
// no denormal guards of its own and relies on this. The previous mode comes back on every
// exit, so the host's own code keeps the mode it set.
class ScopedFlushDenormals {
public:
    static constexpr unsigned int flushBits = 0x8040;   // FTZ (bit 15) | DAZ (bit 6)

    ScopedFlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | flushBits); }
    ~ScopedFlushDenormals() { _mm_setcsr(saved); }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    unsigned int saved;
};
