#pragma once

// Whether the processor runs the engine's 256-bit (AVX2) forms. Those compute the same IEEE
// operations in the same order as the 128-bit forms, two blocks of lanes per register, so
// the samples are the same bits whichever runs. Asked once, when an engine is built.
bool wideLanesAvailable();
