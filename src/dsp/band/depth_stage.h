#pragma once

#include "dsp/band/band_design.h"
#include "dsp/band/band_plan.h"
#include "dsp/band/band_sample.h"
#include "dsp/lanes/float4.h"
#include "dsp/lanes/lane_lines.h"
#include "dsp/wide/wide_target.h"

// Steps 8 to 11 of the three band lanes: width, back to left/right, the history lines and
// the depth reflections with their filters and mix, lane b computing what
// BandProcessor::process computes for band b.
struct DepthStage {
    Float4 airDamping{};   // per unit of depth; 0 = the air filters do not run

    LaneLines<bandHistoryCapacity> historyLeft;
    LaneLines<bandHistoryCapacity> historyRight;
    Int4 historyIndex{};
    Float4 tapDelay[8] = {};
    // The same tap delays packed four to a vector for the depth reads: leftTaps for the
    // taps the left history serves (0, 2, 5, 7), rightTaps for the right one (4, 6, 1, 3),
    // each tap for bands 0, 1, 2 in turn.
    Float4 leftTaps[3] = {};
    Float4 rightTaps[3] = {};
    Float4 tapModDepth{};
    // Whether every depth read, modulated, stays more than a piece behind the write
    // position, so that deepenPieceWide may write a whole piece before it reads.
    bool readsFitAcrossTime = true;
    Float4 depthK{};   // the depth oscillator, as QuadratureLfo
    Float4 depthS{};
    Float4 depthC = splat(1.0f);
    Float4 depthStartS{};   // the oscillator at its start phase
    Float4 depthStartC = splat(1.0f);

    struct OnePoleLanes {
        Float4 coefficient = splat(1.0f);
        Float4 state{};
    };
    OnePoleLanes earlyLeft, earlyRight, crossToLeft, crossToRight, airLeft, airRight;

    // Band b's settings, from its design; the states start afresh at clear().
    void setupLane(int b, const BandDesign& design);
    void clear();
    bool historyInStep() const { return historyLeft.inStep() && historyRight.inStep(); }
    // One sample.
    void step(int activeBits, const BandSample& s, Float4& outL, Float4& outR);
    // Each sample of a piece, the whole piece per half where the plan has every band deep.
    void run(const BandPlan& plan, const BandSample* steps, Float4* outL, Float4* outR, int frames,
             bool useWide);

private:
    // Steps 8 to 11.
    // inStep: both history lines are inStep.
    void deepenSample(int activeBits, const BandSample& step, Float4& outL, Float4& outR,
                      bool inStep = false);
    template <bool everyLane>
    void deepenSampleLanes(int activeBits, Mask4 deep, const BandSample& step, Float4& outL,
                           Float4& outR, bool inStep);
    // deepenSampleLanes in two halves: the history and its reads, and what the reflections' filters
    // and the mix make of them. The halves share one sample's values in a Reflection.
    struct Reflection {
        Float4 left, right, earlyL, earlyR, crossL, crossR;
    };
    template <bool everyLane>
    void reflect(int activeBits, Mask4 deep, const BandSample& step, bool inStep, Reflection& r);
    // Its parts: the sample into the history lines, and the delays of the packed depth reads
    // (the oscillator moves on for the deep lanes).
    void toHistory(int activeBits, const BandSample& step, bool inStep, Reflection& r);
    static void sides(const BandSample& step, Reflection& r);
    // sides at a width given for the sample.
    static void sides(const BandSample& step, Float4 width, Reflection& r);
    template <bool everyLane>
    void depthDelays(Mask4 deep, PackedThree& left, PackedThree& right);
    template <bool everyLane>
    void mixReflections(int activeBits, Mask4 deep, Float4 depth, Reflection& r, Float4& outL,
                        Float4& outR);
    // deepenSample for a piece in which every band lane runs deep at every sample and both history
    // lines are inStep: each half for the whole piece in turn.
    void deepenPiece(const BandSample* steps, Float4* outL, Float4* outR, int frames, bool useWide,
                     bool wider);
    // deepenPiece with each sample's left and right halves in one 256-bit register
    // (useWide): the reflections before their filters for the whole piece, then the
    // filters and the mix of the left side beside those of the right. wider: the reads two
    // taps to a 512-bit register.
    VZ_WIDE void deepenPieceWide(const BandSample* steps, Float4* outL, Float4* outR, int frames,
                                 bool wider);
    struct WideReflection;
    // The sample into both history lines at the slots given, which move on; for lines in
    // step, whose slots the caller keeps.
    void intoHistory(const BandSample& step, int& slotLeft, int& slotRight, Reflection& r);
    // The history takes the piece, and each read runs along eight samples at a time
    // (readsFitAcrossTime).
    VZ_WIDE void reflectAcrossTimeWide(const BandSample* steps, int frames, WideReflection* wet,
                                       bool wider);
    // The reads of reflectAcrossTimeWide, two taps of a band in one 512-bit register: the
    // modulation and the tap delays of each band, where each read starts (startsAlong).
    struct ReadsAcrossTime;
    VZ_WIDER void readAcrossTimeWider(const ReadsAcrossTime& reads, int padded,
                                      WideReflection* wet) const;
    // Sample by sample: where each sample's reads read, then the history takes the sample
    // and the packed reads of the left history run beside those of the right one.
    VZ_WIDE void reflectBySampleWide(const BandSample* steps, int frames, WideReflection* wet);
    // The reflections' filters and the mix for the piece, left beside right.
    VZ_WIDE void mixWide(const BandSample* steps, const WideReflection* wet, Float4* outL,
                         Float4* outR, int frames);
};
