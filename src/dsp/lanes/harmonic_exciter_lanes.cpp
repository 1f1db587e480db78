#include "dsp/lanes/harmonic_exciter_lanes.h"

#include <immintrin.h>
#include <bit>
#include <limits>

#include "dsp/lanes/portable_math_lanes.h"
#include "dsp/wide/portable_math_wide.h"

void HarmonicExciterLanes::setupLane(int lane, const HarmonicExciterDesign& design) {
    highPass.designLane(lane, design.highPass);
    dcCoeff[lane] = design.dcCoeff;
}

void HarmonicExciterLanes::clear() {
    highPass.clear();
    prevInput = Float4{};
    prevOutput = Float4{};
    dcState = Float4{};
    prevIntegral = splat(exciterCurveIntegral(0.0f));
}

namespace {
// exciterCurveIntegral per lane, in two halves: the exponential, then the rest.
Float4 curveDistance(Float4 u) { return abs(u + exciterCurveBias); }
Float4 curveExp(Float4 u, int activeBits) {
    return portable::exp(-2.0f * curveDistance(u), activeBits);
}
Float4 curveFromExp(Float4 u, Float4 e, int activeBits) {
    return curveDistance(u) + portable::log1p(e, activeBits) - exciterLn2 - exciterTanhOfBias * u;
}
Float4 curveIntegral(Float4 u, int activeBits) {
    return curveFromExp(u, curveExp(u, activeBits), activeBits);
}
}   // namespace

Float4 HarmonicExciterLanes::process(Mask4 active, int activeBits, Float4 x, Float4 drive) {
    const Float4 a = highPass.processWhere(active, x);
    const Float4 u = limited(a * drive, splat(-exciterDriveLimit), splat(exciterDriveLimit));
    return finish(active, activeBits, a, u, curveIntegral(u, activeBits), drive);
}

void HarmonicExciterLanes::processPiece(const int* activeBits, const Float4* x, const Float4* drive,
                                        Float4* out, int frames, bool useWide, bool useWider) {
    bool sameLanes = frames > 0 && activeBits[0] != 0;
    for (int n = 1; n < frames && sameLanes; ++n) {
        sameLanes = activeBits[n] == activeBits[0];
    }
    if (sameLanes) {
        processRun(activeBits[0], x, drive, out, frames, useWide, useWider);
        return;
    }
    Float4 a[maxPieceFrames];
    Float4 u[maxPieceFrames];
    Float4 fu[maxPieceFrames];
    for (int n = 0; n < frames; ++n) {
        if (activeBits[n] != 0) {
            a[n] = highPass.processWhere(maskOfBits(activeBits[n]), x[n]);
            u[n] = limited(a[n] * drive[n], splat(-exciterDriveLimit), splat(exciterDriveLimit));
        }
    }
    // The exponentials of the piece first, then the logarithms: one sample's whole chain is
    // longer than the out-of-order window holds twice, each half is not.
    for (int n = 0; n < frames; ++n) {
        if (activeBits[n] != 0) {
            fu[n] = curveExp(u[n], activeBits[n]);
        }
    }
    for (int n = 0; n < frames; ++n) {
        if (activeBits[n] != 0) {
            fu[n] = curveFromExp(u[n], fu[n], activeBits[n]);
        }
    }
    for (int n = 0; n < frames; ++n) {
        if (activeBits[n] != 0) {
            out[n] = finish(maskOfBits(activeBits[n]), activeBits[n], a[n], u[n], fu[n], drive[n]);
        }
    }
}

void HarmonicExciterLanes::curvesRun(int activeBits, const Float4* u, Float4* fu, int frames,
                                     bool useWide, bool useWider) {
    if (useWide && activeBits == 6) {
        if (useWider) {
            curvesOfMiddleLanesWider(u, fu, frames);
        } else {
            curvesOfMiddleLanesWide(u, fu, frames);
        }
        return;
    }
    for (int n = 0; n < frames; ++n) {
        fu[n] = curveExp(u[n], activeBits);
    }
    for (int n = 0; n < frames; ++n) {
        fu[n] = curveFromExp(u[n], fu[n], activeBits);
    }
}

inline __attribute__((always_inline)) Float4 HarmonicExciterLanes::finishStep(
    Carried& carried, int activeBits, Float4 dcCoeff, Float4 a, Float4 u, Float4 fu, Float4 drive) {
    // The curve itself, for the lanes whose input stood still, stays scalar, as it runs rarely.
    Float4 y = (fu - carried.integral) / (u - carried.input);
    const int stillBits = activeBits & ~laneBits(abs(u - carried.input) > exciterStillBelow);
    for (int k = 0; k < 3; ++k) {
        if ((stillBits >> k & 1) != 0) {
            y[k] = exciterCurve((u[k] + carried.input[k]) * 0.5f);
        }
    }
    y = y * exciterMakeUp / drive - a;
    const Float4 dc = dcCoeff * carried.dc + (y - carried.output);
    carried = {u, fu, y, dc};
    return dc;
}

inline __attribute__((always_inline)) void HarmonicExciterLanes::keepCarried(
    Mask4 active, const Carried& carried) {
    dcState = select(active, carried.dc, dcState);
    prevOutput = select(active, carried.output, prevOutput);
    prevInput = select(active, carried.input, prevInput);
    prevIntegral = select(active, carried.integral, prevIntegral);
}

Float4 HarmonicExciterLanes::finish(Mask4 active, int activeBits, Float4 a, Float4 u, Float4 fu,
                                    Float4 drive) {
    Carried next{prevInput, prevIntegral, prevOutput, dcState};
    const Float4 dc = finishStep(next, activeBits, dcCoeff, a, u, fu, drive);
    keepCarried(active, next);
    return dc;
}

void HarmonicExciterLanes::finishRun(int activeBits, const Float4* a, const Float4* u,
                                     const Float4* fu, const Float4* drive, Float4* out,
                                     int frames) {
    Carried carried{prevInput, prevIntegral, prevOutput, dcState};
    const Float4 coeff = dcCoeff;
    for (int n = 0; n < frames; ++n) {
        out[n] = finishStep(carried, activeBits, coeff, a[n], u[n], fu[n], drive[n]);
    }
    keepCarried(maskOfBits(activeBits), carried);
}

namespace {

// How many registers of doubles one pass of the curves' loops takes: their chains,
// interleaved, keep the floating-point units busy where one chain at a time would wait on
// each step.
constexpr int curveRegistersAtOnce = 4;

// Packed Float4s to doubles and back, one (D of four doubles, 256-bit) or two (eight,
// 512-bit) to a register. GCC's conversions, which become the instructions of the wide form
// that inlines them.
template <typename D>
constexpr int packedPerRegister = sizeof(D) / 32;
template <typename D>
[[gnu::always_inline]] inline D toDoubles(const Float4* x) {
    if constexpr (packedPerRegister<D> == 1) {
        return __builtin_convertvector(x[0], D);
    } else {
        return __builtin_convertvector(__builtin_shufflevector(x[0], x[1], 0, 1, 2, 3, 4, 5, 6, 7),
                                       D);
    }
}
template <typename D>
[[gnu::always_inline]] inline void toFloats(D x, Float4* y) {
    if constexpr (packedPerRegister<D> == 1) {
        y[0] = __builtin_convertvector(x, Float4);
    } else {
        using Float8 = float __attribute__((vector_size(32)));
        const Float8 both = __builtin_convertvector(x, Float8);
        y[0] = __builtin_shufflevector(both, both, 0, 1, 2, 3);
        y[1] = __builtin_shufflevector(both, both, 4, 5, 6, 7);
    }
}

// curvesOfMiddleLanesWide with doubles D: lanes 1 and 2 of samples n and n + 1 side by side,
// the same float and double steps lane by lane as curveExp and curveFromExp, the
// exponentials of the piece first, then the logarithms, curveRegistersAtOnce registers at a
// time. Pairs past the end are zeros, which nobody reads.
template <typename D>
[[gnu::always_inline]] inline void curvesOfMiddleLanesIn(const Float4* u, Float4* fu, int frames) {
    constexpr int slots = HarmonicExciterLanes::maxPieceFrames / 2;
    constexpr int per = packedPerRegister<D>;
    constexpr int atOnce = curveRegistersAtOnce * per;
    static_assert(slots % atOnce == 0);
    alignas(64) Float4 packed[slots];
    alignas(64) Float4 e[slots];
    alignas(64) Float4 curve[slots];
    const int pairs = frames / 2;
    const int groups = (pairs + atOnce - 1) / atOnce;
    for (int p = 0; p < pairs; ++p) {
        const __m128 first = std::bit_cast<__m128>(u[2 * p]);
        const __m128 second = std::bit_cast<__m128>(u[2 * p + 1]);
        packed[p] = std::bit_cast<Float4>(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 1, 2, 1)));
    }
    for (int p = pairs; p < groups * atOnce; ++p) {
        packed[p] = Float4{};
    }
    for (int g = 0; g < groups; ++g) {
        const int at = g * atOnce;
        Float4 exponent[atOnce];
        for (int j = 0; j < atOnce; ++j) {
            exponent[j] = -2.0f * curveDistance(packed[at + j]);
        }
        D d[curveRegistersAtOnce];
        D r[curveRegistersAtOnce];
#pragma GCC unroll 4
        for (int j = 0; j < curveRegistersAtOnce; ++j) {
            d[j] = toDoubles<D>(exponent + j * per);
        }
#pragma GCC unroll 4
        for (int j = 0; j < curveRegistersAtOnce; ++j) {
            r[j] = portable::lanes::expOf(d[j]);
        }
#pragma GCC unroll 4
        for (int j = 0; j < curveRegistersAtOnce; ++j) {
            toFloats<D>(r[j], e + at + j * per);
        }
    }
    for (int g = 0; g < groups; ++g) {
        const int at = g * atOnce;
        D d[curveRegistersAtOnce];
        D r[curveRegistersAtOnce];
#pragma GCC unroll 4
        for (int j = 0; j < curveRegistersAtOnce; ++j) {
            d[j] = toDoubles<D>(e + at + j * per);
        }
#pragma GCC unroll 4
        for (int j = 0; j < curveRegistersAtOnce; ++j) {
            r[j] = portable::lanes::log1pOf(d[j]);
        }
        Float4 logarithm[atOnce];
#pragma GCC unroll 4
        for (int j = 0; j < curveRegistersAtOnce; ++j) {
            toFloats<D>(r[j], logarithm + j * per);
        }
        for (int j = 0; j < atOnce; ++j) {
            const Float4 x = packed[at + j];
            curve[at + j] = curveDistance(x) + logarithm[j] - exciterLn2 - exciterTanhOfBias * x;
        }
    }
    for (int p = 0; p < pairs; ++p) {
        Float4 c = curve[p];
        // Lanes outside (-1, max] take the scalar logarithm's special values, as
        // portable::wide::log1p has them.
        const Float4 ex = e[p];
        const int special =
            0xF & ~laneBits((ex > -1.0f) & (ex <= std::numeric_limits<float>::max()));
        if (special != 0) {
            const Float4 x = packed[p];
            const Float4 w = curveDistance(x);
            for (int k = 0; k < 4; ++k) {
                if ((special >> k & 1) != 0) {
                    c[k] = w[k] + portable::log1p(ex[k]) - exciterLn2 - exciterTanhOfBias * x[k];
                }
            }
        }
        fu[2 * p] = Float4{0.0f, c[0], c[1], 0.0f};
        fu[2 * p + 1] = Float4{0.0f, c[2], c[3], 0.0f};
    }
    if (frames % 2 != 0) {
        fu[frames - 1] = curveIntegral(u[frames - 1], 6);
    }
}

}   // namespace

// (This file is built with instruction scheduling before register allocation, which
// interleaves the chains of the registers of a pass.)
VZ_WIDE void HarmonicExciterLanes::curvesOfMiddleLanesWide(const Float4* u, Float4* fu,
                                                           int frames) {
    curvesOfMiddleLanesIn<portable::lanes::Double4>(u, fu, frames);
}

VZ_WIDER void HarmonicExciterLanes::curvesOfMiddleLanesWider(const Float4* u, Float4* fu,
                                                             int frames) {
    curvesOfMiddleLanesIn<portable::lanes::Double8>(u, fu, frames);
}
