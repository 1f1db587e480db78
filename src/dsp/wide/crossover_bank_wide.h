#pragma once

#include "dsp/lanes/biquad_lanes.h"
#include "dsp/lanes/float4.h"
#include "dsp/wide/wide_target.h"

// CrossoverBank's run of samples in 256-bit registers, where cpuHasAvx2(). The four
// stages of a split are skewed by a sample each, so that stage 1 of sample n shares a
// register with stage 2 of sample n - 1, the high split's two stages share another, and the
// low band's two all-passes share the halves of a third: the sections of one iteration then
// no longer wait on each other. Every section runs the same operations in the same order on
// the same samples as BiquadLanes::process, so the bands are the same bits.
VZ_WIDE void splitRunWide(BiquadLanes (&lowSplit)[2], BiquadLanes (&highSplit)[2],
                          BiquadLanes (&lowAllPass)[2], const float* inL, const float* inR,
                          Float4* bandL, Float4* bandR, int frames);
