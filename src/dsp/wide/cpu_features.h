#pragma once

// Whether the processor runs the engine's 256-bit (AVX2 and FMA) forms. Those compute the same IEEE
// operations in the same order as the 128-bit forms, two blocks of lanes per register, so
// the samples are the same bits whichever runs. Asked once, when an engine is built.
//
// One naming scheme throughout: a block X (blocks/x.h) has its lane form XLanes (lanes/x_lanes.h,
// 128-bit, one band per lane); its 256-bit forms are functions whose names end in Wide
// (members of the lane form or of a stage, or free functions in wide/x_wide.h) and carry
// VZ_WIDE (wide_target.h), their helpers sit in namespace wide, and the flag that chooses
// them is always called useWide.
bool cpuHasAvx2();

// Whether the processor and the operating system run the 512-bit (AVX-512 F, VL, DQ, BW)
// forms: each quarter of a register does what the 128-bit form does, in the same order.
// Their names end in Wider and carry VZ_WIDER; the flag that chooses them, useWider, counts
// only where useWide holds too (a 512-bit form stands in for a 256-bit one).
bool cpuHasAvx512();
