#include "band_lanes.h"

#include "band_constants.h"
#include "setup_math.h"

namespace {

// OnePole::process on the lanes in `active`.
Float4 onePole(BandLanes::OnePoleLanes& f, Mask4 active, Float4 x) {
    const Float4 state = f.state + (x - f.state) * f.coefficient;
    f.state = select(active, state, f.state);
    return state;
}

void copyOnePole(BandLanes::OnePoleLanes& to, int lane, const OnePole& from) {
    to.coefficient[lane] = from.coefficient;
    to.state[lane] = from.state;
}

}   // namespace

void BandLanes::copyFrom(const Bands& bands) {
    for (int b = 0; b < 3; ++b) {
        const BandProcessor& band = bands[b];
        smoothing[b] = band.smoothing;
        exciteAmount[b] = band.exciteAmount;
        airDamping[b] = bandConstants(band.bandIndex).airDamping;

        historyLeft.load(b, band.historyLeft.data());
        historyRight.load(b, band.historyRight.data());
        historyIndex[b] = band.historyIndex;
        for (int i = 0; i < 8; ++i) {
            tapDelay[i][b] = band.tapDelay[i];
        }
        tapModDepth[b] = band.tapModDepth;
        depthK[b] = band.depthLfo.k;
        depthS[b] = band.depthLfo.s;
        depthC[b] = band.depthLfo.c;

        copyOnePole(earlyLeft, b, band.earlyLeft);
        copyOnePole(earlyRight, b, band.earlyRight);
        copyOnePole(crossToLeft, b, band.crossToLeft);
        copyOnePole(crossToRight, b, band.crossToRight);
        copyOnePole(airLeft, b, band.airLeft);
        copyOnePole(airRight, b, band.airRight);

        for (int i = 0; i < 4; ++i) {
            chainA[i].copyLane(b, band.chainA[i]);
            chainB[i].copyLane(b, band.chainB[i]);
        }
        voices.copyLane(b, band.voices);

        statLR[b] = band.statLR;
        statLL[b] = band.statLL;
        statRR[b] = band.statRR;
        statCoeff[b] = band.statCoeff;
        envelope[b] = band.envelope;
        attackCoeff[b] = band.attackCoeff;
        releaseCoeff[b] = band.releaseCoeff;

        rotateLow.copyLane(b, band.rotateLow);
        rotateHigh.copyLane(b, band.rotateHigh);
        widthLine.copyLane(b, band.widthLine);
        exciter.copyLane(b, band.exciter);
    }
}

void BandLanes::process(Bands& bands, Float4 inL, Float4 inR, Float4& outL, Float4& outR) {
    // The steps and their numbers follow BandProcessor::process.
    // 1. Smoothing; lane 3 glides between neutral values.
    Float4 widthValue{bands[0].widthNow, bands[1].widthNow, bands[2].widthNow, 1.0f};
    Float4 depthValue{bands[0].depthNow, bands[1].depthNow, bands[2].depthNow, 0.0f};
    Float4 spreadValue{bands[0].spreadNow, bands[1].spreadNow, bands[2].spreadNow, 0.0f};
    Float4 gravityValue{bands[0].gravityNow, bands[1].gravityNow, bands[2].gravityNow, 0.0f};
    widthValue +=
        (Float4{bands[0].width, bands[1].width, bands[2].width, 1.0f} - widthValue) * smoothing;
    depthValue +=
        (Float4{bands[0].depth, bands[1].depth, bands[2].depth, 0.0f} - depthValue) * smoothing;
    spreadValue +=
        (Float4{bands[0].spread, bands[1].spread, bands[2].spread, 0.0f} - spreadValue) * smoothing;
    gravityValue +=
        (Float4{bands[0].gravity, bands[1].gravity, bands[2].gravity, 0.0f} - gravityValue) *
        smoothing;
    for (int b = 0; b < 3; ++b) {
        bands[b].widthNow = widthValue[b];
        bands[b].depthNow = depthValue[b];
        bands[b].spreadNow = spreadValue[b];
        bands[b].gravityNow = gravityValue[b];
    }

    // 2. Muted lanes are silent and frozen.
    int activeBits = 0;
    for (int b = 0; b < 3; ++b) {
        activeBits |= bands[b].mute.load() == 0 ? 1 << b : 0;
    }
    if (activeBits == 0) {
        outL = outR = Float4{};
        return;
    }
    const Mask4 active = maskOfBits(activeBits);

    // 3. Gravity.
    const Float4 one = splat(1.0f);
    const Mask4 leansLeft = gravityValue < 0.0f;
    const Mask4 leansRight = gravityValue > 0.0f;
    const Float4 gainL = select(leansLeft, 1.0f - 0.15f * gravityValue,
                                select(leansRight, 1.0f - 0.85f * gravityValue, one));
    const Float4 gainR = select(leansLeft, 1.0f + 0.85f * gravityValue,
                                select(leansRight, 1.0f + 0.15f * gravityValue, one));
    Float4 left = gainL * inL;
    Float4 right = gainR * inR;

    // 4. Mid/side and the rotated side.
    Float4 side = (left - right) * invSqrt2;
    Float4 mid = (left + right) * invSqrt2;
    const Float4 rotated = rotateHigh.processWhere(active, rotateLow.processWhere(active, side));

    // 5. Phase recovery.
    const Float4 p{bands[0].phaseRecovery, bands[1].phaseRecovery, bands[2].phaseRecovery, 0.0f};
    const Mask4 recovering = active & (p > 0.001f);
    envelope = select(active & ~recovering, envelope * 0.99f, envelope);
    if (anyLane(recovering)) {
        const Float4 lr = statLR + (left * right - statLR) * statCoeff;
        const Float4 ll = statLL + (left * left - statLL) * statCoeff;
        const Float4 rr = statRR + (right * right - statRR) * statCoeff;
        statLR = select(recovering, lr, statLR);
        statLL = select(recovering, ll, statLL);
        statRR = select(recovering, rr, statRR);
        const Float4 corr =
            select(ll + rr > 1e-8f, limited(lr / (sqrt(ll * rr) + 1e-9f), splat(-1.0f), one), one);
        const Float4 need = limited((0.05f - corr) / 1.05f, Float4{}, one);
        const Float4 target = p * need;
        const Float4 moved =
            envelope + (target - envelope) * select(target > envelope, attackCoeff, releaseCoeff);
        envelope = select(recovering, moved, envelope);
        const Mask4 applied = recovering & (envelope > 5e-4f);
        if (anyLane(applied)) {
            const Float4 e = 0.86f * envelope;
            mid = select(applied, mid + 0.96f * e * rotated, mid);
            side = select(applied, side * sqrt(maxOf(1.0f - e * e, Float4{})), side);
        }
    }

    // 6. Mono spread; the voices' line is written by every running lane.
    const Mask4 spreading = active & (spreadValue > 5e-4f);
    const int spreadBits = laneBits(spreading);
    Float4 up{};
    Float4 down{};
    if (spreadBits != 0) {
        Float4 a = mid;
        Float4 b = mid;
        for (int i = 0; i < 4; ++i) {
            a = chainA[i].process(spreading, spreadBits, a);
            b = chainB[i].process(spreading, spreadBits, b);
        }
        const Float4 diffuse = (a - b) * 0.5f;
        voices.process(active, activeBits, spreading, spreadBits, mid, up, down);
        const Float4 s = spreadValue;
        side = select(spreading, side + ((up - down) * 0.5f * (0.56f * s) + 0.74f * s * diffuse),
                      side);
        mid = select(spreading, (down + up) * 0.5f * (0.16f * s) + (1.0f - 0.08f * s) * mid, mid);
    } else {
        voices.process(active, activeBits, spreading, 0, mid, up, down);
    }

    // 7. Above 100 % width.
    const Mask4 widening = active & (widthValue > 1.001f);
    const int wideningBits = laneBits(widening);
    if (wideningBits != 0) {
        const Float4 e = minOf(widthValue - 1.0f, one);
        side = select(widening,
                      widthLine.process(widening, wideningBits, side) * (0.16f * e) +
                          (1.0f - 0.16f * e) * side,
                      side);
        const Mask4 exciting = widening & (exciteAmount > 0.0f);
        const int excitingBits = laneBits(exciting);
        if (excitingBits != 0) {
            const Float4 harmonics =
                exciter.process(exciting, excitingBits, side, 0.95f * e + 1.35f);
            side = select(exciting, side + e * exciteAmount * harmonics, side);
        }
    }

    // 8, 9. Width, left/right, history.
    side = side * widthValue;
    left = (mid + side) * invSqrt2;
    right = (mid - side) * invSqrt2;
    historyLeft.writeWhere(activeBits, historyIndex, left);
    historyRight.writeWhere(activeBits, historyIndex, right);

    // 10. Depth.
    const Float4 d = depthValue;
    const Mask4 deep = active & (d > 5e-4f);
    if (anyLane(deep)) {
        const Float4 s = depthS + depthK * depthC;
        const Float4 c = depthC - depthK * s;
        depthS = select(deep, s, depthS);
        depthC = select(deep, c, depthC);
        const Float4 m = s * tapModDepth;
        const Int4 w = historyIndex;
        Float4 earlyL = 0.44f * historyLeft.readCubic(w, tapDelay[0] + m) -
                        0.27f * historyLeft.readCubic(w, tapDelay[2] - m);
        Float4 earlyR = 0.44f * historyRight.readCubic(w, tapDelay[4] - m) +
                        0.27f * historyRight.readCubic(w, tapDelay[6] + m);
        Float4 crossR = -0.34f * historyLeft.readCubic(w, tapDelay[5] + m) -
                        0.21f * historyLeft.readCubic(w, tapDelay[7] - m);
        Float4 crossL = 0.34f * historyRight.readCubic(w, tapDelay[1] - m) +
                        0.21f * historyRight.readCubic(w, tapDelay[3] + m);
        crossL = onePole(crossToLeft, deep, crossL);
        earlyL = onePole(earlyLeft, deep, earlyL);
        crossR = onePole(crossToRight, deep, crossR);
        earlyR = onePole(earlyRight, deep, earlyR);

        const Mask4 airy = deep & (airDamping > 0.0f);
        if (anyLane(airy)) {
            const Float4 k = d * airDamping;
            left = select(airy, (1.0f - k) * left + k * onePole(airLeft, airy, left), left);
            right = select(airy, (1.0f - k) * right + k * onePole(airRight, airy, right), right);
        }
        left = select(deep, (1.0f - 0.18f * d) * left + 0.44f * d * (earlyL + crossL), left);
        right = select(deep, (1.0f - 0.18f * d) * right + 0.44f * d * (earlyR + crossR), right);
    }

    // 11.
    historyIndex =
        select(active, (historyIndex + 1) & (BandProcessor::historyCapacity - 1), historyIndex);
    outL = select(active, left, Float4{});
    outR = select(active, right, Float4{});
}
