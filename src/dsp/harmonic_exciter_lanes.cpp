#include "harmonic_exciter_lanes.h"

#include "portable_math_lanes.h"

void HarmonicExciterLanes::copyLane(int lane, const HarmonicExciter& from) {
    highPass.copyLane(lane, from.highPass);
    prevInput[lane] = from.prevInput;
    prevIntegral[lane] = from.prevIntegral;
    prevOutput[lane] = from.prevOutput;
    dcState[lane] = from.dcState;
    dcCoeff[lane] = from.dcCoeff;
}

Float4 HarmonicExciterLanes::process(Mask4 active, int activeBits, Float4 x, Float4 drive) {
    const Float4 a = highPass.processWhere(active, x);
    const Float4 u = limited(a * drive, splat(-4.0f), splat(4.0f));
    // exciterCurveIntegral per lane; the curve itself, for the lanes whose input stood still,
    // stays scalar, as it runs rarely.
    const Float4 w = abs(u + exciterCurveBias);
    const Float4 fu = w + portable::log1p(portable::exp(-2.0f * w, activeBits), activeBits) -
                      exciterLn2 - exciterTanhOfBias * u;
    Float4 y = (fu - prevIntegral) / (u - prevInput);
    const int stillBits = activeBits & ~laneBits(abs(u - prevInput) > 1e-5f);
    for (int k = 0; k < 3; ++k) {
        if ((stillBits >> k & 1) != 0) {
            y[k] = exciterCurve((u[k] + prevInput[k]) * 0.5f);
        }
    }
    y = y * exciterMakeUp / drive - a;
    const Float4 dc = dcCoeff * dcState + (y - prevOutput);
    dcState = select(active, dc, dcState);
    prevOutput = select(active, y, prevOutput);
    prevInput = select(active, u, prevInput);
    prevIntegral = select(active, fu, prevIntegral);
    return dc;
}
