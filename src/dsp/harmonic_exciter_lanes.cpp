/*
 * Produces, one signal per vector lane, what a biased saturation curve adds to the high-passed
 * input. The high-pass output times the drive gives u, and the curve's value comes from the change
 * of its integral between two samples divided by the change of u, which aliases less than the
 * curve itself. A DC blocker then closes the chain. process does this for one sample and
 * processBlock stage by stage for many; both continue the same states, and a lane that is not
 * active keeps its own. Set up the lanes and clear before the first sample.
 */
#include "harmonic_exciter_lanes.h"

#include "portable_math_lanes.h"
#include "portable_math_wide.h"

void HarmonicExciterLanes::setupLane(int lane, const HarmonicExciterDesign& design) {
    highPass.designLane(lane, design.highPass);
    dcCoeff[lane] = design.dcCoeff;
}

void HarmonicExciterLanes::clear() {
    highPass.clear();
    prevInput = Float4{};
    prevOutput = Float4{};
    dcState = Float4{};
    // Must be the integral at prevInput's zero, or the first quotient would see a jump that the
    // input never made.
    prevIntegral = splat(exciterCurveIntegral(0.0f));
}

namespace {
// exciterCurveIntegral per lane, in two halves: the exponential, then the rest.
Float4 curveDistance(Float4 u) { return abs(u + exciterCurveBias); }
// The exponent is never positive, so the exponential stays within 0 to 1 and cannot overflow.
Float4 curveExp(Float4 u, int activeBits) {
    return portable::exp(-2.0f * curveDistance(u), activeBits);
}
// Uses ln cosh(v) = |v| + ln(1 + exp(-2|v|)) - ln 2 with v = u + bias, which stays finite where
// cosh would overflow. The last term tilts the integral, which shifts the curve by a constant.
Float4 curveFromExp(Float4 u, Float4 e, int activeBits) {
    return curveDistance(u) + portable::log1p(e, activeBits) - exciterLn2 - exciterTanhOfBias * u;
}
Float4 curveIntegral(Float4 u, int activeBits) {
    return curveFromExp(u, curveExp(u, activeBits), activeBits);
}
}   // namespace

// active and activeBits must name the same lanes.
Float4 HarmonicExciterLanes::process(Mask4 active, int activeBits, Float4 x, Float4 drive) {
    const Float4 a = highPass.processWhere(active, x);
    const Float4 u = limited(a * drive, splat(-exciterDriveLimit), splat(exciterDriveLimit));
    return finish(active, activeBits, a, u, curveIntegral(u, activeBits), drive);
}

// Takes at most maxBlockFrames. A sample whose bits are 0 leaves its out entry and all states
// untouched. wideLanes needs a processor with AVX2.
void HarmonicExciterLanes::processBlock(const int* activeBits, const Float4* x, const Float4* drive,
                                        Float4* out, int frames, bool wideLanes) {
    Float4 a[maxBlockFrames];
    Float4 u[maxBlockFrames] = {};   // where a sample runs no lane, read by no curve
    Float4 fu[maxBlockFrames];
    for (int n = 0; n < frames; ++n) {
        if (activeBits[n] != 0) {
            a[n] = highPass.processWhere(maskOfBits(activeBits[n]), x[n]);
            u[n] = limited(a[n] * drive[n], splat(-exciterDriveLimit), splat(exciterDriveLimit));
        }
    }
    bool sameLanes = frames > 0 && activeBits[0] != 0;
    for (int n = 1; n < frames && sameLanes; ++n) {
        sameLanes = activeBits[n] == activeBits[0];
    }
    // 6 is binary 110, lanes 1 and 2, the only set the wide form packs.
    if (wideLanes && sameLanes && activeBits[0] == 6) {
        curvesOfMiddleLanesWide(u, fu, frames);
    } else {
        // The exponentials of the block first, then the logarithms: one sample's whole chain
        // is longer than the out-of-order window holds twice, each half is not.
        for (int n = 0; n < frames; ++n) {
            if (activeBits[n] != 0) {
                // fu holds the exponentials until the next loop turns them into integrals.
                fu[n] = curveExp(u[n], activeBits[n]);
            }
        }
        for (int n = 0; n < frames; ++n) {
            if (activeBits[n] != 0) {
                fu[n] = curveFromExp(u[n], fu[n], activeBits[n]);
            }
        }
    }
    if (sameLanes) {
        finishRun(activeBits[0], a, u, fu, drive, out, frames);
        return;
    }
    for (int n = 0; n < frames; ++n) {
        if (activeBits[n] != 0) {
            out[n] = finish(maskOfBits(activeBits[n]), activeBits[n], a[n], u[n], fu[n], drive[n]);
        }
    }
}

inline __attribute__((always_inline)) Float4 HarmonicExciterLanes::finishStep(
    Carried& carried, int activeBits, Float4 dcCoeff, Float4 a, Float4 u, Float4 fu,
    Float4 drive) {
    // The curve itself, for the lanes whose input stood still, stays scalar, as it runs rarely.
    Float4 y = (fu - carried.integral) / (u - carried.input);
    // A still lane's quotient is rounding noise, or 0/0 when u repeats exactly, so the curve at
    // the midpoint replaces it.
    const int stillBits = activeBits & ~laneBits(abs(u - carried.input) > exciterStillBelow);
    for (int k = 0; k < 3; ++k) {
        if ((stillBits >> k & 1) != 0) {
            y[k] = exciterCurve((u[k] + carried.input[k]) * 0.5f);
        }
    }
    // drive must not be zero.
    y = y * exciterMakeUp / drive - a;
    // A step of y from 0 to a lasting 1 with dcCoeff 0.99 gives 1, 0.99, 0.9801 and so on towards
    // 0.
    const Float4 dc = dcCoeff * carried.dc + (y - carried.output);
    carried = {u, fu, y, dc};
    return dc;
}

Float4 HarmonicExciterLanes::finish(Mask4 active, int activeBits, Float4 a, Float4 u, Float4 fu,
                                    Float4 drive) {
    Carried next{prevInput, prevIntegral, prevOutput, dcState};
    const Float4 dc = finishStep(next, activeBits, dcCoeff, a, u, fu, drive);
    dcState = select(active, next.dc, dcState);
    prevOutput = select(active, next.output, prevOutput);
    prevInput = select(active, next.input, prevInput);
    prevIntegral = select(active, next.integral, prevIntegral);
    return dc;
}

// Needs the same lanes active throughout: the states are masked once, at the end, which drops
// whatever the idle lanes computed meanwhile.
void HarmonicExciterLanes::finishRun(int activeBits, const Float4* a, const Float4* u,
                                     const Float4* fu, const Float4* drive, Float4* out,
                                     int frames) {
    Carried carried{prevInput, prevIntegral, prevOutput, dcState};
    const Float4 coeff = dcCoeff;
    for (int n = 0; n < frames; ++n) {
        out[n] = finishStep(carried, activeBits, coeff, a[n], u[n], fu[n], drive[n]);
    }
    const Mask4 active = maskOfBits(activeBits);
    dcState = select(active, carried.dc, dcState);
    prevOutput = select(active, carried.output, prevOutput);
    prevInput = select(active, carried.input, prevInput);
    prevIntegral = select(active, carried.integral, prevIntegral);
}

__attribute__((target("avx2"))) void HarmonicExciterLanes::curvesOfMiddleLanesWide(const Float4* u,
                                                                                   Float4* fu,
                                                                                   int frames) {
    // Lanes 1 and 2 of samples n and n + 1 side by side: the same float steps lane by lane as
    // curveExp and curveFromExp, the exponentials first, then the logarithms.
    Float4 packed[maxBlockFrames / 2];
    Float4 e[maxBlockFrames / 2];
    // With 5 frames, two pairs cover samples 0 to 3 and the tail below computes sample 4.
    const int pairs = frames / 2;
    for (int p = 0; p < pairs; ++p) {
        const Float4 first = u[2 * p];
        const Float4 second = u[2 * p + 1];
        packed[p] = Float4{first[1], first[2], second[1], second[2]};
        e[p] = portable::wide::exp(-2.0f * curveDistance(packed[p]));
    }
    for (int p = 0; p < pairs; ++p) {
        const Float4 curve = curveDistance(packed[p]) + portable::wide::log1p(e[p]) - exciterLn2 -
                             exciterTanhOfBias * packed[p];
        fu[2 * p] = Float4{0.0f, curve[0], curve[1], 0.0f};
        fu[2 * p + 1] = Float4{0.0f, curve[2], curve[3], 0.0f};
    }
    if (frames % 2 != 0) {
        fu[frames - 1] = curveIntegral(u[frames - 1], 6);
    }
}
