// The shipped engine's processSample and processBlock run the blocks' vector forms; the
// reference engine runs their plain scalar code. The engines get the same material and the
// same moves of their controls, and every output sample, smoothed value, meter reading and
// particle must agree bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "dsp/band/band_constants.h"
#include "dsp/blocks/portable_math.h"
#include "dsp/engine/spatial_engine.h"
#include "dsp/lanes/detune_voices_lanes.h"
#include "dsp/lanes/portable_math_lanes.h"
#include "dsp/reference/reference_engine.h"
#include "dsp/wide/cpu_features.h"
#include "dsp/wide/fused_quotient_wide.h"
#include "dsp/wide/modulated_allpass_wide.h"
#include "dsp/wide/portable_math_wide.h"
#include "dsp/wide/wide_target.h"
#include "support/signal.h"

namespace {

bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// A value in [0, 1) that depends only on (sample, salt), so both engines see the same moves.
float hashed(int sample, std::uint32_t salt) {
    std::uint32_t h = static_cast<std::uint32_t>(sample) * 2654435761u ^ salt * 40503u;
    h = h * 1664525u + 1013904223u;
    h ^= h >> 15;
    h = h * 1664525u + 1013904223u;
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// Noise whose stereo image changes every 4000 samples: correlated, independent, anti-phase,
// silent, and one loud passage that drives the exciter into its clamp.
void material(testsig::Noise& noise, int i, float& left, float& right) {
    const float a = noise.next();
    const float b = noise.next();
    switch ((i / 4000) % 6) {
        case 0:
            left = a;
            right = 0.7f * a + 0.3f * b;
            break;
        case 1:
            left = 0.5f * a;
            right = 0.5f * b;
            break;
        case 2:
            left = 0.8f * a;
            right = -0.8f * a + 0.05f * b;
            break;
        case 3: left = right = 0.0f; break;
        case 4:
            left = 6.0f * a;
            right = -6.0f * b;
            break;
        default:
            left = 0.3f * a;
            right = 0.3f * a;
            break;
    }
}

// The material with bursts a glitching host may send: NaN in one channel, infinities of
// both signs, the largest float and noise at 1e21, which overflow the filters.
void materialWithBursts(testsig::Noise& noise, int i, float& left, float& right) {
    material(noise, i, left, right);
    const int at = i % 12000;
    if (at >= 3000 && at < 3040) {
        left = std::numeric_limits<float>::quiet_NaN();
    } else if (at >= 5000 && at < 5010) {
        right = std::numeric_limits<float>::infinity();
        left = -std::numeric_limits<float>::infinity();
    } else if (at >= 7000 && at < 7100) {
        left = right = i % 2 != 0 ? 3.4e38f : -3.4e38f;
    } else if (at >= 9000 && at < 9300) {
        left *= 1e21f;
        right *= -1e21f;
    }
}

// Spread on in the mid band only, the low width crossing 1.001 both ways, depth toggling in
// the high band, phase recovery in the high band alone, the low band leaning left.
template <typename Engine>
void thresholdsInSomeBands(Engine& e, int i) {
    e.controls.bands[1].spread = (i / 2400) % 2 != 0 ? 0.7f : 0.0f;
    e.controls.bands[0].width = (i / 1500) % 2 != 0 ? 1.25f : 1.0005f;
    e.controls.bands[0].gravity = -0.7f;
    e.controls.bands[2].depth = (i / 1700) % 2 != 0 ? 0.6f : 0.0f;
    e.controls.bands[2].phaseRecovery = 1.0f;
    e.controls.bands[1].width = 0.4f;
}

// Every stage on, with mutes and solos switching in different bands at different times.
template <typename Engine>
void everyStageWithMutesAndSolos(Engine& e, int i) {
    e.controls.bands[0].mute = (i / 5000) % 3 == 1 ? 1 : 0;
    e.controls.bands[1].mute = i % 3100 < 700 ? 1 : 0;
    e.controls.bands[2].mute = (i / 9000) % 2 != 0 ? 1 : 0;
    e.controls.bands[1].solo = (i / 7000) % 3 == 2 ? 1 : 0;
    e.controls.bands[0].solo = e.controls.bands[2].solo = (i / 11000) % 2 != 0 ? 1 : 0;
    e.controls.bands[2].gravity = 2.0f * hashed(i / 800, 1) - 1.0f;
    e.controls.bands[0].gravity = (i / 900) % 2 != 0 ? 0.0f : 0.5f;
}

// Every stage on and every band running, so that the bands' delay lines write in step, until
// a mute puts the mid band out of step for good; solos, gravity and the low band's spread
// move meanwhile.
template <typename Engine>
void everyStageMutedLate(Engine& e, int i) {
    e.controls.bands[1].mute = i >= 30000 && i < 31000 ? 1 : 0;
    e.controls.bands[0].spread = (i / 6000) % 2 != 0 ? 0.0f : 0.6f;
    e.controls.bands[2].solo = (i / 7000) % 2 != 0 ? 1 : 0;
    e.controls.bands[0].gravity = (i / 900) % 2 != 0 ? -0.4f : 0.3f;
}

// Every band neutral, as the first program leaves them, for stretches longer than the delay
// lines, with every stage gliding in between: all bands run, so the lines write in step, and
// what the stages read when they come back on was written while nothing read it.
template <typename Engine>
void neutralBetweenEveryStage(Engine& e, int i) {
    const bool on = (i / 10000) % 2 != 0;
    for (BandControls& band : e.controls.bands) {
        band.width = on ? 1.7f : 1.0f;
        band.depth = on ? 0.5f : 0.0f;
        band.spread = on ? 0.6f : 0.0f;
        band.phaseRecovery = on ? 1.0f : 0.0f;
    }
}

// Crossover and mono frequencies that jump far and often, so the designs glide most of the
// time and a jump lands while the last one still glides.
template <typename Engine>
void frequencyJumps(Engine& e, int i) {
    e.controls.subMono.enabled = 1;
    if (i % 1500 == 0) {
        const int k = (i / 1500) % 4;
        e.setCrossover(k % 2 == 0 ? 40.0f : 4000.0f, k < 2 ? 18000.0f : 500.0f);
        e.controls.subMono.setFrequency(k % 3 == 0 ? 300.0f : 20.0f);
    }
}

// The host changes the rate on a running engine (under the audio handshake, between
// blocks), twice, while every stage runs and the bands' lines hold sound: each fast form
// must be set up and cleared afresh as the reference is.
template <typename Engine>
void rateChanges(Engine& e, int i) {
    everyStageWithMutesAndSolos(e, i);
    if (i == 16000) {
        e.prepare(96000.0f);
    } else if (i == 32000) {
        e.prepare(22050.0f);
    }
}

// Everything the parameter path and the audio frame can do, at random moments.
template <typename Engine>
void randomAutomation(Engine& e, int i) {
    if (i % 97 != 0) {
        return;
    }
    const float v = hashed(i, 2);
    BandControls& band = e.controls.bands[static_cast<int>(hashed(i, 3) * 3.0f)];
    // Values sitting exactly on the thresholds come up as well as free ones.
    const float edges[] = {0.0f, 5e-4f, 0.001f, 1.001f, 1.0f, v};
    const float edge = edges[static_cast<int>(hashed(i, 4) * 6.0f)];
    switch (static_cast<int>(hashed(i, 5) * 20.0f)) {
        case 0: band.width = 2.0f * v; break;
        case 1: band.width = edge; break;
        case 2: band.depth = v; break;
        case 3: band.depth = edge; break;
        case 4: band.spread = v; break;
        case 5: band.spread = edge; break;
        case 6: band.phaseRecovery = edge; break;
        case 7: band.gravity = 2.0f * v - 1.0f; break;
        case 8: band.mute = band.mute != 0 ? 0 : 1; break;
        case 9: band.solo = band.solo != 0 ? 0 : 1; break;
        case 10: e.setCrossover(40.0f + 4000.0f * v, 300.0f + 18000.0f * hashed(i, 6)); break;
        case 11: e.controls.subMono.setFrequency(10.0f + 300.0f * v); break;
        case 12: e.controls.subMono.enabled = e.controls.subMono.enabled != 0 ? 0 : 1; break;
        case 13:
            e.controls.output.dryWet = v;
            e.controls.output.masterDb = 24.0f * hashed(i, 7) - 12.0f;
            break;
        case 14: e.controls.output.bypass = v < 0.3f ? 1 : 0; break;
        case 15: e.applySettings(v < 0.5f ? testsig::everyStageActive() : EngineSettings{}); break;
        case 16: e.snapSmoothing(); break;
        case 17:
            if (v < 0.1f)
                e.reset();
            break;
        case 18:
            e.meter.decaySilentBlock();
            if (v < 0.05f)
                e.meter.resetForSilence();
            break;
        default: e.meter.animate(); break;
    }
}

// The first difference between the two engines' published state, or "" when none.
std::string firstDifference(const SpatialEngine& a, const ReferenceEngine& b) {
    const SpatialMeter& ma = a.meter;
    const ReferenceMeter& mb = b.meter;
    if (!sameBits(ma.correlation, mb.correlation))
        return "correlation";
    if (!sameBits(ma.peakLeft, mb.peakLeft) || !sameBits(ma.peakRight, mb.peakRight))
        return "peaks";
    if (ma.freshStarts.load() != mb.freshStarts.load())
        return "fresh starts";
    for (int k = 0; k < meterBandCount; ++k) {
        if (!sameBits(ma.inputLevel[k], mb.inputLevel[k]))
            return "inputLevel " + std::to_string(k);
        if (!sameBits(ma.outputLevel[k], mb.outputLevel[k]))
            return "outputLevel " + std::to_string(k);
    }
    for (int k = 0; k < 3; ++k) {
        const BandControls& ba = a.controls.bands[k];
        const BandControls& bb = b.controls.bands[k];
        if (!sameBits(ba.widthNow, bb.widthNow) || !sameBits(ba.depthNow, bb.depthNow) ||
            !sameBits(ba.spreadNow, bb.spreadNow) || !sameBits(ba.gravityNow, bb.gravityNow)) {
            return "smoothed values of band " + std::to_string(k);
        }
    }
    if (!sameBits(a.controls.subMono.blend, b.controls.subMono.blend))
        return "sub-bass blend";
    if (!sameBits(a.controls.output.gainNow, b.controls.output.gainNow) ||
        !sameBits(a.controls.output.dryWetNow, b.controls.output.dryWetNow)) {
        return "output smoothing";
    }
    return "";
}

// The first stage of the band path whose state differs between the fast engine's lanes and
// the reference engine's band processors (lane b against band b), or "" when none: after a
// sample differs, this names the stage the difference started in (or passed through).
std::string firstStageDifference(const SpatialEngine& fast, const ReferenceEngine& reference) {
    const BandLanes& lanes = fast.bandLanes;
    for (int b = 0; b < 3; ++b) {
        const BandProcessor& band = reference.bands[b];
        const std::string of = " of band " + std::to_string(b);
        const RecoveryStage& r = lanes.recovery;
        if (!sameBits(r.statLR[b], band.statLR) || !sameBits(r.statLL[b], band.statLL) ||
            !sameBits(r.statRR[b], band.statRR) || !sameBits(r.envelope[b], band.envelope) ||
            !sameBits(r.rotateLow.z1[b], band.rotateLow.z1) ||
            !sameBits(r.rotateHigh.z1[b], band.rotateHigh.z1)) {
            return "recovery stage" + of;
        }
        const SpreadStage& sp = lanes.spread;
        for (int i = 0; i < 4; ++i) {
            if (!sameBits(sp.chainA[i].s[b], band.chainA[i].lfo.s) ||
                !sameBits(sp.chainB[i].s[b], band.chainB[i].lfo.s)) {
                return "spread stage (diffuser section " + std::to_string(i) + ")" + of;
            }
        }
        if (!sameBits(sp.voices.phaseUp[b], band.voices.phaseUp) ||
            !sameBits(sp.voices.phaseDown[b], band.voices.phaseDown) ||
            sp.voices.writeIndex[b] != band.voices.writeIndex) {
            return "spread stage (voices)" + of;
        }
        const WidenStage& w = lanes.widen;
        if (!sameBits(w.widthLine.s[b], band.widthLine.lfo.s) ||
            !sameBits(w.exciter.prevInput[b], band.exciter.prevInput) ||
            !sameBits(w.exciter.prevOutput[b], band.exciter.prevOutput) ||
            !sameBits(w.exciter.dcState[b], band.exciter.dcState)) {
            return "widen stage" + of;
        }
        const DepthStage& d = lanes.depth;
        if (d.historyIndex[b] != band.historyIndex || !sameBits(d.depthS[b], band.depthLfo.s) ||
            !sameBits(d.earlyLeft.state[b], band.earlyLeft.state) ||
            !sameBits(d.earlyRight.state[b], band.earlyRight.state) ||
            !sameBits(d.crossToLeft.state[b], band.crossToLeft.state) ||
            !sameBits(d.crossToRight.state[b], band.crossToRight.state) ||
            !sameBits(d.airLeft.state[b], band.airLeft.state) ||
            !sameBits(d.airRight.state[b], band.airRight.state)) {
            return "depth stage" + of;
        }
    }
    return "";
}

// One set of moves, for each of the two engines.
struct Automation {
    void (*fast)(SpatialEngine&, int);
    void (*reference)(ReferenceEngine&, int);
};
template <void (*Fast)(SpatialEngine&, int), void (*Reference)(ReferenceEngine&, int)>
constexpr Automation both{Fast, Reference};

struct Case {
    const char* name;
    EngineSettings start;
    Automation automate;
    float rates[4];
    void (*input)(testsig::Noise&, int, float&, float&) = material;
};

TEST(VectorPaths, EngineMatchesTheScalarReferenceBitForBit) {
    EngineSettings wideLowDeepHigh;
    wideLowDeepHigh.subMonoEnabled = 1;
    wideLowDeepHigh.bands[0] = {1.5f, 0.0f, 0.0f, 0.0f, 0.0f};
    wideLowDeepHigh.bands[2] = {1.0f, 0.8f, 0.0f, 0.0f, 0.3f};
    const Case cases[] = {
        {"thresholds in some bands only",
         wideLowDeepHigh,
         both<thresholdsInSomeBands<SpatialEngine>, thresholdsInSomeBands<ReferenceEngine>>,
         {44100, 48000, 96000, 192000}},
        {"every stage, mutes and solos",
         testsig::everyStageActive(),
         both<everyStageWithMutesAndSolos<SpatialEngine>,
              everyStageWithMutesAndSolos<ReferenceEngine>>,
         {44100, 48000, 96000, 192000}},
        {"random automation",
         EngineSettings{},
         both<randomAutomation<SpatialEngine>, randomAutomation<ReferenceEngine>>,
         {8000, 22050, 48000, 384000}},
        {"frequency jumps",
         testsig::everyStageActive(),
         both<frequencyJumps<SpatialEngine>, frequencyJumps<ReferenceEngine>>,
         {44100, 48000, 96000, 192000}},
    };
    constexpr int frames = 48000;
    for (const Case& c : cases) {
        for (float rate : c.rates) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << rate << " Hz");
            auto fast = testsig::makeEngine(rate, c.start);
            auto reference = testsig::makeReferenceEngine(rate, c.start);
            testsig::Noise noise;
            for (int i = 0; i < frames; ++i) {
                c.automate.fast(*fast, i);
                c.automate.reference(*reference, i);
                float left = 0.0f, right = 0.0f;
                material(noise, i, left, right);
                float fastL = 0.0f, fastR = 0.0f, refL = 0.0f, refR = 0.0f;
                fast->processSample(left, right, fastL, fastR);
                reference->processSample(left, right, refL, refR);
                ASSERT_TRUE(sameBits(fastL, refL) && sameBits(fastR, refR))
                    << "sample " << i << ": " << fastL << " " << fastR << " against " << refL << " "
                    << refR
                    << "; first differing stage: " << firstStageDifference(*fast, *reference);
                if (i % 1024 == 0) {
                    fast->meter.animate();
                    reference->meter.animate();
                    ASSERT_EQ(firstDifference(*fast, *reference), "") << "sample " << i;
                    ASSERT_EQ(firstStageDifference(*fast, *reference), "") << "sample " << i;
                }
            }
            ASSERT_TRUE(std::isfinite(fast->meter.correlation));
        }
    }
}

// processBlock reads the targets once per block, as the host writes them between blocks: the
// moves of each block's samples are made before it, to both engines, and the reference then
// runs the block sample by sample. Block lengths vary (one sample, odd lengths, longer than
// the engine's pieces, a block that is empty); blocks run in place as some hosts ask, and
// every third one runs sample by sample, as the two fast paths may take turns. The blocks
// written sample by sample end as processBlock ends them, with recoverFromRunaway.
TEST(VectorPaths, BlocksMatchTheScalarReferenceBitForBit) {
    const Case cases[] = {
        {"every stage, mutes and solos",
         testsig::everyStageActive(),
         both<everyStageWithMutesAndSolos<SpatialEngine>,
              everyStageWithMutesAndSolos<ReferenceEngine>>,
         {44100, 48000, 96000, 192000}},
        {"every stage, in step until a late mute",
         testsig::everyStageActive(),
         both<everyStageMutedLate<SpatialEngine>, everyStageMutedLate<ReferenceEngine>>,
         {44100, 96000, 8000, 384000}},
        {"random automation",
         EngineSettings{},
         both<randomAutomation<SpatialEngine>, randomAutomation<ReferenceEngine>>,
         {8000, 22050, 48000, 384000}},
        {"neutral bands between every stage",
         testsig::everyStageActive(),
         both<neutralBetweenEveryStage<SpatialEngine>, neutralBetweenEveryStage<ReferenceEngine>>,
         {44100, 96000}},
        {"every stage, bursts of non-finite and huge input",
         testsig::everyStageActive(),
         both<everyStageWithMutesAndSolos<SpatialEngine>,
              everyStageWithMutesAndSolos<ReferenceEngine>>,
         {44100, 96000, 8000, 384000},
         materialWithBursts},
        {"random automation, bursts",
         EngineSettings{},
         both<randomAutomation<SpatialEngine>, randomAutomation<ReferenceEngine>>,
         {44100, 48000},
         materialWithBursts},
        {"frequency jumps, bursts",
         testsig::everyStageActive(),
         both<frequencyJumps<SpatialEngine>, frequencyJumps<ReferenceEngine>>,
         {44100, 96000, 8000, 384000},
         materialWithBursts},
        {"rate changes while every stage runs",
         testsig::everyStageActive(),
         both<rateChanges<SpatialEngine>, rateChanges<ReferenceEngine>>,
         {44100, 192000}},
    };
    const int blockLengths[] = {512, 1, 37, 64, 65, 0, 200, 1000, 3, 128};
    constexpr int frames = 48000;
    // The 128-bit forms, and the 256- and 512-bit ones where the processor has them.
    std::vector<int> widths{128};
    if (cpuHasAvx2()) {
        widths.push_back(256);
    }
    if (cpuHasAvx512()) {
        widths.push_back(512);
    } else {
        std::cout << "[ NOTE     ] no 512-bit lanes here: their forms are not run\n";
    }
    for (const int width : widths)
        for (const Case& c : cases) {
            for (float rate : c.rates) {
                SCOPED_TRACE(testing::Message()
                             << c.name << " at " << rate << " Hz, " << width << "-bit lanes");
                auto block = testsig::makeEngine(rate, c.start);
                block->bandLanes.useWide = width >= 256;
                block->bandLanes.useWider = width >= 512;
                auto reference = testsig::makeReferenceEngine(rate, c.start);
                testsig::Noise noise;
                std::vector<float> left, right, refL, refR;
                int recoveries = 0;
                int start = 0;
                for (int k = 0; start < frames; ++k) {
                    const int length = std::min(blockLengths[k % 10], frames - start);
                    left.assign(length, 0.0f);
                    right.assign(length, 0.0f);
                    refL.assign(length, 0.0f);
                    refR.assign(length, 0.0f);
                    for (int i = 0; i < length; ++i) {
                        c.automate.fast(*block, start + i);
                        c.automate.reference(*reference, start + i);
                    }
                    for (int i = 0; i < length; ++i) {
                        c.input(noise, start + i, left[i], right[i]);
                        reference->processSample(left[i], right[i], refL[i], refR[i]);
                    }
                    recoveries +=
                        reference->recoverFromRunaway(refL.data(), refR.data(), length) ? 1 : 0;
                    if (k % 3 == 0) {
                        block->processBlock(left.data(), right.data(), left.data(), right.data(),
                                            length);
                    } else if (k % 3 == 1) {
                        std::vector<float> inL = left, inR = right;
                        block->processBlock(inL.data(), inR.data(), left.data(), right.data(),
                                            length);
                    } else {
                        for (int i = 0; i < length; ++i) {
                            block->processSample(left[i], right[i], left[i], right[i]);
                        }
                        block->recoverFromRunaway(left.data(), right.data(), length);
                    }
                    for (int i = 0; i < length; ++i) {
                        ASSERT_TRUE(sameBits(left[i], refL[i]) && sameBits(right[i], refR[i]))
                            << "sample " << start + i << ": " << left[i] << " " << right[i]
                            << " against " << refL[i] << " " << refR[i]
                            << "; first differing stage: "
                            << firstStageDifference(*block, *reference);
                        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]))
                            << "sample " << start + i;
                    }
                    start += length;
                    ASSERT_EQ(firstStageDifference(*block, *reference), "") << "sample " << start;
                    if (k % 5 == 0) {
                        block->meter.animate();
                        reference->meter.animate();
                        ASSERT_EQ(firstDifference(*block, *reference), "") << "sample " << start;
                    }
                }
                ASSERT_TRUE(std::isfinite(block->meter.correlation));
                ASSERT_TRUE(std::isfinite(block->meter.peakLeft) &&
                            std::isfinite(block->meter.peakRight));
                // The huge bursts did overflow the filters, so the recovery was run.
                EXPECT_EQ(recoveries > 0, c.input == materialWithBursts);
            }
        }
}

// Two samples share a register only where the later one's reads miss the earlier's write:
// short, quickly swept delays in some lanes cross that edge again and again. Eight samples
// go lane by lane where their delays keep their whole samples and lie far enough back:
// longer, slowly swept delays, some of them crossing that edge.
TEST(VectorPaths, PairedAllpassReadsMatchTheSampleSteps) {
    if (!cpuHasAvx2()) {
        GTEST_SKIP() << "no 256-bit lanes here";
    }
    struct Delays {
        const char* name;
        float base[3], depth[3], rate[3];   // rate in Hz at 8 kHz
    };
    const Delays cases[] = {
        {"short", {4.0f, 4.3f, 30.0f}, {1.9f, 1.5f, 12.0f}, {400.0f, 700.0f, 1000.0f}},
        {"long", {14.0f, 60.0f, 300.0f}, {4.0f, 24.0f, 5.0f}, {9.0f, 3.0f, 40.0f}}};
    for (const Delays& c : cases) {
        for (const int runBits : {7, 5, 2}) {
            SCOPED_TRACE(testing::Message() << c.name << ", lanes " << runBits);
            ModulatedAllpassLanes stepped, paired;
            for (int b = 0; b < 3; ++b) {
                ModulatedAllpassDesign d;
                d.baseDelay = c.base[b];
                d.modDepth = c.depth[b];
                d.gain = 0.6f - 0.5f * static_cast<float>(b);
                d.lfo.setup(c.rate[b], 8000.0f, 0.7f * static_cast<float>(b));
                d.lfo.restart();
                stepped.setupLane(b, d);
                paired.setupLane(b, d);
            }
            stepped.clear();
            paired.clear();
            testsig::Noise noise;
            const Mask4 running = maskOfBits(runBits);
            for (int piece = 0; piece < 90; ++piece) {
                // Whole runs first, so that groups of eight meet the end of the line.
                const int frames = piece < 20 ? ModulatedAllpassLanes::maxRunFrames
                                   : piece % 3 == 0
                                       ? 37
                                       : ModulatedAllpassLanes::maxRunFrames - piece % 2;
                Float4 x[ModulatedAllpassLanes::maxRunFrames];
                Float4 expected[ModulatedAllpassLanes::maxRunFrames];
                for (int n = 0; n < frames; ++n) {
                    x[n] = Float4{noise.next(), noise.next(), noise.next(), 0.0f};
                    expected[n] = stepped.process(running, runBits, x[n]);
                }
                ModulatedAllpassLanes* const sections[1] = {&paired};
                ModulatedAllpassLanes::Lines::ReadPoint places[1]
                                                              [ModulatedAllpassLanes::maxRunFrames];
                ModulatedAllpassLanes::findReadPoints(sections, places, frames, runBits);
                readRunPairedWide(paired, places[0], x, frames, runBits);
                for (int n = 0; n < frames; ++n) {
                    for (int b = 0; b < 3; ++b) {
                        if ((runBits >> b & 1) != 0) {
                            ASSERT_TRUE(sameBits(x[n][b], expected[n][b]))
                                << "piece " << piece << ", sample " << n << ", lane " << b;
                        }
                    }
                }
            }
        }
    }
}

// The chains' pairs of sections in 256-bit registers, their writes four samples at a time
// where every read of a run lies far enough back, and then lane by lane where that holds
// for every pair: delays short and swept across that edge, and long ones, in lanes running
// together or alone.
TEST(VectorPaths, PairedChainSectionsMatchTheSampleSteps) {
    if (!cpuHasAvx2()) {
        GTEST_SKIP() << "no 256-bit lanes here";
    }
    struct Delays {
        const char* name;
        float base[placedSections][3];   // per section, lanes 0, 1, 2
        float depth[placedSections][3];
        float rateHz;   // the first section's lowest lane's oscillator; the others faster
    };
    const Delays cases[] = {
        {"near",
         {{4.0f, 4.3f, 30.0f},
          {6.0f, 7.0f, 6.5f},
          {30.0f, 6.4f, 90.0f},
          {200.0f, 40.0f, 5.5f},
          {25.0f, 48.0f, 9.0f},
          {960.0f, 11.0f, 600.0f},
          {70.0f, 70.0f, 70.0f},
          {4.0f, 150.0f, 12.0f}},
         {{1.9f, 1.5f, 12.0f},
          {1.5f, 2.5f, 1.4f},
          {12.0f, 2.0f, 24.0f},
          {24.0f, 10.0f, 0.5f},
          {10.0f, 20.0f, 4.0f},
          {24.0f, 4.0f, 24.0f},
          {0.0f, 24.0f, 3.0f},
          {1.0f, 24.0f, 5.0f}},
         300.0f},
        {"far",
         {{5.5f, 9.0f, 30.0f},
          {6.0f, 12.0f, 7.5f},
          {30.0f, 8.4f, 90.0f},
          {200.0f, 40.0f, 6.5f},
          {25.0f, 48.0f, 9.5f},
          {960.0f, 11.0f, 600.0f},
          {70.0f, 70.0f, 70.0f},
          {6.0f, 150.0f, 12.0f}},
         {{0.4f, 2.9f, 12.0f},
          {0.6f, 2.5f, 1.6f},
          {12.0f, 2.3f, 24.0f},
          {24.0f, 10.0f, 0.5f},
          {10.0f, 20.0f, 3.0f},
          {24.0f, 4.0f, 24.0f},
          {0.0f, 24.0f, 3.0f},
          {0.6f, 24.0f, 5.0f}},
         300.0f},
        // Every read 9 or more back (the 512-bit form's eight samples at a time), several
        // near that edge, the delays slow enough that their whole samples mostly hold over
        // eight samples, as in the diffusers.
        {"farther",
         {{10.5f, 12.0f, 30.0f},
          {11.5f, 12.0f, 9.75f},
          {30.0f, 10.75f, 90.0f},
          {200.0f, 40.0f, 10.75f},
          {25.0f, 48.0f, 12.75f},
          {960.0f, 19.0f, 600.0f},
          {70.0f, 70.0f, 70.0f},
          {11.0f, 150.0f, 14.5f}},
         {{1.0f, 2.5f, 12.0f},
          {2.0f, 2.5f, 0.25f},
          {12.0f, 1.25f, 24.0f},
          {24.0f, 10.0f, 1.25f},
          {10.0f, 20.0f, 3.25f},
          {24.0f, 4.0f, 24.0f},
          {0.0f, 24.0f, 3.0f},
          {0.6f, 24.0f, 5.0f}},
         3.0f},
    };
    // The places two pairs at a time (256-bit), and all four pairs at once with the reads
    // eight samples at a time (512-bit).
    std::vector<bool> widths{false};
    if (cpuHasAvx512()) {
        widths.push_back(true);
    }
    for (const bool wider : widths)
        for (const Delays& c : cases) {
            for (const int runBits : {7, 5, 2}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", lanes " << runBits << (wider ? ", 512-bit" : ""));
                ModulatedAllpassLanes stepped[placedSections], paired[placedSections];
                for (int i = 0; i < placedSections; ++i) {
                    for (int b = 0; b < 3; ++b) {
                        ModulatedAllpassDesign d;
                        d.baseDelay = c.base[i][b];
                        d.modDepth = c.depth[i][b];
                        d.gain =
                            0.6f - 0.17f * static_cast<float>(i) + 0.1f * static_cast<float>(b);
                        d.lfo.setup(c.rateHz * (1.0f + 0.3f * static_cast<float>(i + b)), 8000.0f,
                                    0.7f * static_cast<float>(b) + 0.3f * static_cast<float>(i));
                        d.lfo.restart();
                        stepped[i].setupLane(b, d);
                        paired[i].setupLane(b, d);
                    }
                    stepped[i].clear();
                    paired[i].clear();
                }
                ModulatedAllpassLanes* const sections[placedSections] = {
                    &paired[0], &paired[1], &paired[2], &paired[3],
                    &paired[4], &paired[5], &paired[6], &paired[7]};
                testsig::Noise noise;
                const Mask4 running = maskOfBits(runBits);
                for (int piece = 0; piece < 60; ++piece) {
                    const int frames = piece % 3 == 0 ? 37 : ModulatedAllpassLanes::maxRunFrames;
                    // Chain A's signal (the even sections) beside chain B's (the odd ones).
                    alignas(32) Float4 x[2 * ModulatedAllpassLanes::maxRunFrames];
                    Float4 expected[2 * ModulatedAllpassLanes::maxRunFrames];
                    for (int n = 0; n < 2 * frames; ++n) {
                        x[n] = Float4{noise.next(), noise.next(), noise.next(), 0.0f};
                        expected[n] = x[n];
                    }
                    for (int n = 0; n < frames; ++n) {
                        for (int p = 0; p < placedPairs; ++p) {
                            for (int h = 0; h < 2; ++h) {
                                expected[2 * n + h] = stepped[2 * p + h].process(
                                    running, runBits, expected[2 * n + h]);
                            }
                        }
                    }
                    PairReadPoints places[placedPairs][ModulatedAllpassLanes::maxRunFrames];
                    float* const signal = reinterpret_cast<float*>(x);
                    if (wider) {
                        readChainsWider(sections, places, signal, frames, runBits,
                                        findReadPointsWider(sections, places, frames, runBits));
                    } else {
                        readChainsWide(sections, places, signal, frames, runBits,
                                       findReadPointsWide(sections, places, frames, runBits));
                    }
                    for (int n = 0; n < 2 * frames; ++n) {
                        for (int b = 0; b < 3; ++b) {
                            if ((runBits >> b & 1) != 0) {
                                ASSERT_TRUE(sameBits(x[n][b], expected[n][b]))
                                    << "piece " << piece << ", sample " << n / 2 << ", chain "
                                    << n % 2 << ", lane " << b;
                            }
                        }
                    }
                }
            }
        }
}

// The detune voices' runs, two samples at a time (256-bit) and four (512-bit), give the
// sample steps' voices: short delays, long ones that reach the far end of the line (where
// the four samples' reads go back to the samples in turn), in lanes voiced together or
// alone, over runs of whole and odd lengths and more samples than the line holds.
TEST(VectorPaths, DetuneVoicesRunsMatchTheSampleSteps) {
    if (!cpuHasAvx2()) {
        GTEST_SKIP() << "no 256-bit lanes here";
    }
    struct Voices {
        const char* name;
        float delayUp[3], delayDown[3], window[3];
    };
    const Voices cases[] = {
        {"short", {4.0f, 30.0f, 4.0f}, {4.0f, 12.5f, 200.0f}, {64.0f, 64.0f, 300.0f}},
        {"far end",
         {4000.0f, 1400.0f, 3990.0f},
         {4.0f, 4000.0f, 1400.0f},
         {4190.0f, 4746.24f, 4200.0f}},
    };
    std::vector<std::pair<bool, bool>> forms{{true, false}};
    if (cpuHasAvx512()) {
        forms.push_back({true, true});
    }
    for (const auto& [useWide, wider] : forms)
        for (const Voices& c : cases) {
            for (const int voicedBits : {7, 6, 2}) {
                SCOPED_TRACE(testing::Message() << c.name << ", lanes " << voicedBits
                                                << (wider ? ", 512-bit" : ", 256-bit"));
                DetuneVoicesLanes stepped, run;
                for (int b = 0; b < 3; ++b) {
                    DetuneVoicesDesign d;
                    d.incUp = 0.0007f * static_cast<float>(b + 1);
                    d.incDown = -0.0011f * static_cast<float>(b + 1);
                    d.delayUp = c.delayUp[b];
                    d.delayDown = c.delayDown[b];
                    d.window = c.window[b];
                    stepped.setupLane(b, d);
                    run.setupLane(b, d);
                }
                stepped.clear();
                run.clear();
                testsig::Noise noise;
                for (int piece = 0; piece < 160; ++piece) {
                    const int frames = piece % 3 == 0   ? 37
                                       : piece % 3 == 1 ? DetuneVoicesLanes::maxRunFrames
                                                        : DetuneVoicesLanes::maxRunFrames - 1;
                    Float4 x[DetuneVoicesLanes::maxRunFrames];
                    for (int n = 0; n < frames; ++n) {
                        x[n] = Float4{noise.next(), noise.next(), noise.next(), 0.0f};
                    }
                    Float4 up[DetuneVoicesLanes::maxRunFrames],
                        down[DetuneVoicesLanes::maxRunFrames];
                    Float4 upRun[DetuneVoicesLanes::maxRunFrames],
                        downRun[DetuneVoicesLanes::maxRunFrames];
                    stepped.processRun(x, up, down, frames, voicedBits, false, false);
                    run.processRun(x, upRun, downRun, frames, voicedBits, useWide, wider);
                    for (int n = 0; n < frames; ++n) {
                        for (int b = 0; b < 3; ++b) {
                            if ((voicedBits >> b & 1) != 0) {
                                ASSERT_TRUE(sameBits(upRun[n][b], up[n][b]) &&
                                            sameBits(downRun[n][b], down[n][b]))
                                    << "piece " << piece << ", sample " << n << ", lane " << b;
                            }
                        }
                    }
                }
            }
        }
}

// Every 4099th float pattern of both signs (about a million, NaNs and infinities among
// them) and the values at the edges, a multiple of four.
std::vector<float> everyFewFloats() {
    std::vector<float> inputs = {0.0f, -0.0f, -1.0f, 6.2831855f, 88.72f, -103.97f};
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 4099) {
        inputs.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    }
    while (inputs.size() % 4 != 0) {
        inputs.push_back(0.5f);
    }
    return inputs;
}

// The 256-bit forms, called from code built for them.
VZ_WIDE Float4 wideCos(Float4 x) { return portable::wide::cos(x); }
VZ_WIDE Float4 wideCosOneChain(Float4 x) { return portable::wide::cosOneChain(x); }
// The 512-bit form on x in the low half and x's lanes reversed in the high half.
VZ_WIDER void widerCosOneChain(Float4 x, Float4 (&y)[2]) {
    const Float4 in[2] = {x, Float4{x[3], x[2], x[1], x[0]}};
    portable::wide::cosOneChainWider<1>(in, y);
}
VZ_WIDE Float4 wideExp(Float4 x) { return portable::wide::exp(x); }
VZ_WIDE Float4 wideLog1p(Float4 x) { return portable::wide::log1p(x); }
VZ_WIDER void widerExp(const Float4 (&x)[2], Float4 (&y)[2]) { portable::wide::expWider(x, y); }
VZ_WIDER void widerLog1p(const Float4 (&x)[2], Float4 (&y)[2]) { portable::wide::log1pWider(x, y); }

TEST(VectorPaths, PortableFunctionsOnLanesMatchTheScalarOnes) {
    struct Function {
        const char* name;
        float (*scalar)(float) noexcept;
        Float4 (*lanes)(Float4, int) noexcept;
        Float4 (*wide)(Float4);
        void (*wider)(const Float4 (&)[2], Float4 (&)[2]);   // where the engine has one
    };
    const Function functions[] = {
        {"cos", portable::cos, portable::cos, wideCos, nullptr},
        {"exp", portable::exp, portable::exp, wideExp, widerExp},
        {"log1p", portable::log1p, portable::log1p, wideLog1p, widerLog1p},
    };
    const bool wide = cpuHasAvx2();
    const bool wider = wide && cpuHasAvx512();
    const std::vector<float> inputs = everyFewFloats();
    for (const Function& f : functions) {
        SCOPED_TRACE(f.name);
        for (size_t i = 0; i < inputs.size(); i += 4) {
            const Float4 x{inputs[i], inputs[i + 1], inputs[i + 2], inputs[i + 3]};
            // All four lanes, then lanes 1 and 2 only, which take the one-register path.
            const Float4 all = f.lanes(x, 0xF);
            const Float4 middle = f.lanes(x, 0x6);
            const Float4 four = wide ? f.wide(x) : all;
            // The 512-bit form on x in the low half and x's lanes reversed in the high half.
            Float4 eight[2] = {all, Float4{all[3], all[2], all[1], all[0]}};
            if (wider && f.wider != nullptr) {
                f.wider({x, Float4{x[3], x[2], x[1], x[0]}}, eight);
            }
            for (int k = 0; k < 4; ++k) {
                ASSERT_TRUE(sameBits(all[k], f.scalar(x[k]))) << x[k];
                ASSERT_TRUE(k == 0 || k == 3 || sameBits(middle[k], all[k])) << x[k];
                ASSERT_TRUE(sameBits(four[k], all[k])) << x[k] << " (256-bit)";
                ASSERT_TRUE(sameBits(eight[0][k], all[k]) && sameBits(eight[1][3 - k], all[k]))
                    << x[k] << " (512-bit)";
            }
        }
    }
}

// The single-chain cos gives cos's bits for every finite float, the engine's angles in
// [0, 2 pi) among them, and a NaN for the others.
TEST(VectorPaths, SingleChainCosMatchesTheScalarOneOnFiniteFloats) {
    if (!cpuHasAvx2()) {
        GTEST_SKIP() << "no 256-bit lanes here";
    }
    std::vector<float> inputs = everyFewFloats();
    for (float angle = 0.0f; angle < 6.2831855f; angle += 0.000123f) {
        inputs.push_back(angle);
    }
    while (inputs.size() % 4 != 0) {
        inputs.push_back(0.0f);
    }
    const bool wider = cpuHasAvx512();
    for (size_t i = 0; i < inputs.size(); i += 4) {
        const Float4 x{inputs[i], inputs[i + 1], inputs[i + 2], inputs[i + 3]};
        const Float4 y = wideCosOneChain(x);
        Float4 z[2] = {y, Float4{y[3], y[2], y[1], y[0]}};
        if (wider) {
            widerCosOneChain(x, z);
        }
        for (int k = 0; k < 4; ++k) {
            if (std::isfinite(x[k])) {
                ASSERT_TRUE(sameBits(y[k], portable::cos(x[k]))) << x[k];
            } else {
                ASSERT_TRUE(std::isnan(y[k])) << x[k];
            }
            // The 512-bit form gives the 256-bit one's bits, NaNs included, in both halves.
            ASSERT_TRUE(sameBits(z[0][k], y[k]) && sameBits(z[1][3 - k], y[k]))
                << x[k] << " (512-bit)";
        }
    }
}

// How many of phase recovery's dividends correlationBelow - c, for `count` floats c from the
// one with bits `from` on (each with the bits of the one before plus one), give other bits
// through the fused quotient than through the divide, eight at a time.
VZ_WIDE std::uint64_t fusedQuotientMisses(std::uint32_t from, std::uint32_t count) {
    const float divisor = bandVoicing.correlationSpan;
    std::uint64_t misses = 0;
    for (std::uint32_t i = 0; i < count; i += 8) {
        wide::Float8 x{};
        for (int k = 0; k < 8; ++k) {
            const float c = std::bit_cast<float>(from + i + static_cast<std::uint32_t>(k));
            x[k] = bandVoicing.correlationBelow - c;
        }
        const wide::Float8 divided = x / divisor;
        const wide::Float8 fused = wide::quotientFused(x, divisor);
        for (int k = 0; k < 8; ++k) {
            misses += !sameBits(divided[k], fused[k]);
        }
    }
    return misses;
}

TEST(VectorPaths, FusedQuotientGivesTheDividesBits) {
    if (!cpuHasAvx2()) {
        GTEST_SKIP() << "no 256-bit lanes here";
    }
    const std::uint32_t plusOne = std::bit_cast<std::uint32_t>(1.0f);
    const std::uint32_t minusZero = std::bit_cast<std::uint32_t>(-0.0f);
    // Every correlation phase recovery can meet: +0 to 1, -0 to -1 and a NaN.
    EXPECT_EQ(fusedQuotientMisses(0, plusOne + 8), 0u);
    EXPECT_EQ(fusedQuotientMisses(minusZero, plusOne + 8), 0u);
    EXPECT_EQ(fusedQuotientMisses(
                  std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN()), 8),
              0u);
}

}   // namespace
