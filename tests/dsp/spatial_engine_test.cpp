#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "dsp/engine/spatial_engine.h"
#include "dsp/reference/reference_engine.h"
#include "platform/denormal_mode.h"
#include "state/factory_presets.h"
#include "support/signal.h"

namespace {

// The returned callable holds a reference, so the engine must outlive it. Two runs through the
// same engine continue from one state unless reset is called between them.
testsig::StereoProcess processOf(SpatialEngine& engine) {
    return [&engine](float l, float r, float& ol, float& orr) { engine.processSample(l, r, ol, orr); };
}

TEST(SpatialEngine, BypassIsBitExactAndTheMeterFollowsTheInput) {
    auto engine = testsig::makeEngine(48000.0f, testsig::everyStageActive());
    engine->controls.output.bypass = 1;
    testsig::Noise noise;
    for (int i = 0; i < 8192; ++i) {
        const float l = noise.next();
        float ol = 0, orr = 0;
        engine->processSample(l, -l, ol, orr);
        ASSERT_EQ(ol, l);
        ASSERT_EQ(orr, -l);
    }
    // The right input is the negated left, so each completed window has correlation -1. Starting
    // at 1 and moving a quarter of the way each window, the reading after k windows is -1 + 2 x
    // 0.75^k, which takes 19 windows to fall below -0.99.
    EXPECT_LT(engine->meter.correlation, -0.99f);
}

TEST(SpatialEngine, TransparentSettingsSumToTheCrossoverResponse) {
    // With every band neutral the engine is the crossover's all-pass sum: flat within the
    // small ripple near the low crossover, at every rate.
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        auto engine = testsig::makeEngine(rate);
        for (double hz : {50.0, 260.0, 1000.0, 4000.0, 12000.0}) {
            SCOPED_TRACE(testing::Message() << rate << " / " << hz);
            // One engine serves all five tones of a rate, so the tail of the previous tone has to
            // be cleared before the next is measured.
            engine->reset();
            // At 0.3 s, half the run is 0.15 s, which holds a whole number of half periods for
            // each tone (7.5 periods at 50 Hz), so the RMS is not skewed by a cut-off cycle.
            const int frames = static_cast<int>(rate * 0.3f);
            const std::vector<float> in = testsig::sine(hz, rate, frames, 0.5);
            const testsig::Stereo out = testsig::run(processOf(*engine), in, in);
            // Both levels cover the same half of the run, so the 0.5 amplitude cancels. A
            // tolerance of 0.35 dB allows about 4 % in amplitude.
            EXPECT_NEAR(testsig::toDb(testsig::rms(out.left, frames / 2) / testsig::rms(in, frames / 2)), 0.0, 0.35);
        }
    }
}

TEST(SpatialEngine, SoloRoutesOnlySoloedBands) {
    // The solo flags are in band order low, mid, high. The tones at 80, 1000 and 12000 Hz each
    // stand for one of those bands.
    struct Case {
        const char* name;
        bool solo[3];
        double hz;
        bool heard;
    };
    const Case cases[] = {
        {"mid solo hides the bass", {false, true, false}, 80, false},
        {"mid solo keeps the mids", {false, true, false}, 1000, true},
        {"mid solo hides the top", {false, true, false}, 12000, false},
        {"low and high solo hide the mids", {true, false, true}, 1000, false},
        {"all soloed keep the bass", {true, true, true}, 80, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = testsig::makeEngine(48000.0f);
        for (int b = 0; b < 3; ++b) {
            engine->controls.bands[b].solo = c.solo[b] ? 1 : 0;
        }
        const std::vector<float> in = testsig::sine(c.hz, 48000, 24000, 0.5);
        const testsig::Stereo out = testsig::run(processOf(*engine), in, in);
        const double db = testsig::toDb(testsig::rms(out.left, 12000) / testsig::rms(in, 12000));
        // The limits are far apart on purpose: a heard tone keeps at least 0.89 of its amplitude,
        // a hidden one at most 0.1. Filter slopes leave some of a muted band's tone behind, so
        // silence is not demanded.
        if (c.heard) {
            EXPECT_GT(db, -1.0);
        } else {
            EXPECT_LT(db, -20.0);
        }
    }
}

TEST(SpatialEngine, AllSoloedSoundsLikeNoneSoloed) {
    auto none = testsig::makeEngine(48000.0f, testsig::everyStageActive());
    auto all = testsig::makeEngine(48000.0f, testsig::everyStageActive());
    // The flags are set before the first sample, so the two engines differ in solo state from the
    // start and no transition is involved.
    for (BandControls& band : all->controls.bands) {
        band.solo = 1;
    }
    testsig::Noise noise;
    for (int i = 0; i < 20000; ++i) {
        const float l = noise.next(), r = noise.next();
        float al = 0, ar = 0, bl = 0, br = 0;
        none->processSample(l, r, al, ar);
        all->processSample(l, r, bl, br);
        // Exact equality rules out even a rounding difference, such as an extra gain applied
        // because some band is soloed.
        ASSERT_EQ(al, bl);
        ASSERT_EQ(ar, br);
    }
}

TEST(SpatialEngine, SilencedBandRingsOutItsReflections) {
    EngineSettings s;
    // Full depth on the low band gives the 100 Hz tone reflections to leave behind.
    s.bands[0].depth = 1.0f;
    auto engine = testsig::makeEngine(48000.0f, s);
    const std::vector<float> bass = testsig::sine(100, 48000, 9600, 0.5);
    float l = 0, r = 0;
    for (float x : bass) {
        engine->processSample(x, x, l, r);
    }
    // Soloing the mid band mutes the low one just as the input stops, so what follows comes from
    // stored state and not from new bass.
    engine->controls.bands[1].solo = 1;
    // The low processor now gets zeros; its reflections of the last input still come out
    // for up to the longest tap (about 24 ms), then it is silent.
    float early = 0.0f, late = 0.0f;
    for (int i = 0; i < 4800; ++i) {
        engine->processSample(0.0f, 0.0f, l, r);
        const float level = std::fabs(l) + std::fabs(r);
        // The longest tap of about 24 ms is some 1150 samples, so 1300 leaves a margin before
        // silence is required.
        if (i < 1300) {   // 27 ms
            early += level;
        } else {
            late += level;
        }
    }
    // These are sums, not peaks: 10 over 1300 samples is a mean of about 0.008, while 1e-4 over
    // the remaining 3500 is a mean below 3e-8.
    EXPECT_GT(early, 10.0f);
    EXPECT_LT(late, 1e-4f);
}

TEST(SpatialEngine, CaptureReadsClampedCrossovers) {
    auto engine = testsig::makeEngine(48000.0f);
    // Both arguments lie outside the accepted range, so a capture that returned the requested
    // values instead of the stored ones would fail.
    engine->setCrossover(30.0f, 20000.0f);
    EngineSettings s;
    engine->captureSettings(s);
    EXPECT_FLOAT_EQ(s.lowCrossoverHz, 40.0f);
    EXPECT_FLOAT_EQ(s.highCrossoverHz, 18000.0f);
}

TEST(SpatialEngine, CaptureAndApplyRoundTrip) {
    auto engine = testsig::makeEngine(48000.0f);
    const EngineSettings silk = presetEngineSettings(factoryPresets[1]);
    engine->applySettings(silk);
    // This starts from defaults, so a field that apply or capture leaves out shows up as a
    // mismatch wherever the preset differs from its default.
    EngineSettings back;
    engine->captureSettings(back);
    EXPECT_EQ(back, silk);
}

TEST(SpatialEngine, AppliedSettingsSoundAtOnce) {
    auto engine = testsig::makeEngine(48000.0f);
    float l = 0, r = 0;
    // Running first leaves smoothed values and signal history from the old settings, which the new
    // ones must not blend with.
    for (int i = 0; i < 1000; ++i) {
        engine->processSample(0.5f, 0.5f, l, r);
    }
    EngineSettings s;
    s.dryWet = 0.0f;   // only the dry input, with the master on the (absent) wet part
    s.masterDb = 12.0f;
    engine->applySettings(s);
    // The very first sample after applying must already be dry. Any remaining glide of the mix
    // would let some wet signal through, raised by 12 dB. Unequal inputs also expose swapped
    // channels.
    engine->processSample(0.25f, -0.125f, l, r);
    EXPECT_EQ(l, 0.25f);
    EXPECT_EQ(r, -0.125f);
    for (const BandControls& band : engine->controls.bands) {
        // The gliding width has to sit on its target at once instead of moving there over the next
        // samples.
        EXPECT_EQ(band.widthNow.load(), band.width.load());
    }
}

// A glide lands on its target exactly, so a value set while the engine runs ends up sounding
// as the same value applied outright does, however long the file: a one-pole step alone stops
// short once it falls below half an ulp of the value. The per-sample form, the block form and the
// reference engine alike, from neutral settings to awkward targets and back.
TEST(SpatialEngine, GlidesLandOnTheirTargets) {
    EngineSettings awkward;
    awkward.subMonoEnabled = 1;
    awkward.bands[0] = {1.8f, 0.45f, 0.3f, 1.0f, -0.28f};
    awkward.bands[1] = {0.3f, 0.1f, 0.77f, 0.0f, 0.6f};
    awkward.bands[2] = {1.37f, 0.9f, 0.05f, 0.5f, 0.1f};
    awkward.dryWet = 0.8f;
    awkward.masterDb = 3.3f;
    const auto run = [](auto& engine, bool blocks, int frames) {
        testsig::Noise noise;
        float inL[64], inR[64], outL[64], outR[64];
        for (int done = 0; done < frames; done += 64) {
            for (int i = 0; i < 64; ++i) {
                inL[i] = 0.5f * noise.next();
                inR[i] = 0.5f * noise.next();
            }
            if constexpr (requires { engine.processBlock(inL, inR, outL, outR, 64); }) {
                if (blocks) {
                    engine.processBlock(inL, inR, outL, outR, 64);
                    continue;
                }
            }
            for (int i = 0; i < 64; ++i) {
                engine.processSample(inL[i], inR[i], outL[i], outR[i]);
            }
        }
    };
    const auto expectLanded = [](SpatialControls& c) {
        for (int b = 0; b < 3; ++b) {
            SCOPED_TRACE(b);
            const BandControls& band = c.bands[b];
            EXPECT_EQ(band.widthNow.load(), band.width.load());
            EXPECT_EQ(band.depthNow.load(), band.depth.load());
            EXPECT_EQ(band.spreadNow.load(), band.spread.load());
            EXPECT_EQ(band.gravityNow.load(), band.gravity.load());
        }
        EXPECT_EQ(c.subMono.blend.load(), c.subMono.enabled.load() != 0 ? 1.0f : 0.0f);
        EXPECT_EQ(c.output.dryWetNow.load(), c.output.dryWet.load());
        EXPECT_EQ(c.output.gainNow.load(), c.output.gainTarget());
    };
    const ScopedFlushDenormals flush;
    for (const float rate : {44100.0f, 96000.0f}) {
        // Towards a target of 0 a value keeps shrinking by the same fraction until the flush to
        // zero ends it, after some 90 time constants of the 8 ms blend.
        const int glideFrames = static_cast<int>(rate * 1.0f);
        for (const int form : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, form " << form);
            auto fast = testsig::makeEngine(rate);
            auto reference = testsig::makeReferenceEngine(rate);
            for (const EngineSettings& target : {awkward, EngineSettings{}}) {
                SpatialControls& c = form == 2 ? reference->controls : fast->controls;
                c.subMono.enabled = target.subMonoEnabled;
                for (int b = 0; b < 3; ++b) {
                    c.bands[b].width = target.bands[b].width;
                    c.bands[b].depth = target.bands[b].depth;
                    c.bands[b].spread = target.bands[b].spread;
                    c.bands[b].gravity = target.bands[b].gravity;
                }
                c.output.dryWet = target.dryWet;
                c.output.masterDb = target.masterDb;
                if (form == 2) {
                    run(*reference, false, glideFrames);
                } else {
                    run(*fast, form == 1, glideFrames);
                }
                expectLanded(c);
            }
        }
    }
}

TEST(SpatialEngine, ResetLeavesTheMeterAlone) {
    auto engine = testsig::makeEngine(48000.0f);
    float l = 0, r = 0;
    for (int i = 0; i < 2048; ++i) {
        engine->processSample(0.5f, -0.5f, l, r);
    }
    const float correlation = engine->meter.correlation;
    const std::uint32_t starts = engine->meter.freshStarts;
    engine->reset();
    EXPECT_EQ(engine->meter.correlation.load(), correlation);
    EXPECT_EQ(engine->meter.freshStarts.load(), starts) << "the editor's particles are not scattered again";
    EXPECT_LT(correlation, 0.0f);
}

TEST(SpatialEngine, ResetGivesTheSameOutputAgain) {
    auto engine = testsig::makeEngine(48000.0f, testsig::everyStageActive());
    testsig::Noise noise;
    // The noise is stored because the generator moves on with each draw, and both runs need
    // identical samples.
    std::vector<float> input(6000);
    for (float& x : input) {
        x = noise.next();
    }
    const testsig::Stereo first = testsig::run(processOf(*engine), input, input);
    engine->reset();
    const testsig::Stereo second = testsig::run(processOf(*engine), input, input);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
}

// A host sets its rate after the instance was built at 44.1 kHz: the filters are designed
// anew for the rate even where the frequencies stay, so the engine sounds as one prepared at
// that rate from the start.
TEST(SpatialEngine, RateChangeRedesignsAtUnchangedFrequencies) {
    for (const EngineSettings& settings : {EngineSettings{}, testsig::everyStageActive()}) {
        auto direct = testsig::makeEngine(48000.0f, settings);
        auto moved = testsig::makeEngine(44100.0f, settings);
        moved->prepare(48000.0f);
        // Applying the settings again after the rate change puts both engines on their target
        // values before the first sample, leaving the filter designs as the thing compared.
        moved->applySettings(settings);
        testsig::Noise noise;
        std::vector<float> input(4000);
        for (float& x : input) {
            x = 0.5f * noise.next();
        }
        const testsig::Stereo a = testsig::run(processOf(*direct), input, input);
        const testsig::Stereo b = testsig::run(processOf(*moved), input, input);
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
    }
}

// Minutes of noise with every parameter moving at random, at several rates: nothing
// becomes NaN or Inf and the output stays bounded.
TEST(SpatialEngine, StableUnderRandomAutomation) {
    ScopedFlushDenormals flush;
    // The fixed seed repeats the same moves on each run of a build, so a reported sample position
    // can be reached again.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        auto engine = testsig::makeEngine(rate, testsig::everyStageActive());
        testsig::Noise noise;
        const int seconds = 30;
        const int block = 256;
        float largest = 0.0f;
        // One parameter moves per block of 256 samples, which gives about 5170 moves at 44.1 kHz
        // and 11250 at 96 kHz.
        for (int start = 0; start < seconds * static_cast<int>(rate); start += block) {
            BandControls& band = engine->controls.bands[random() % 3];
            switch (random() % 8) {
                case 0: band.width = 2.0f * unit(random); break;
                case 1: band.depth = unit(random); break;
                case 2: band.spread = unit(random); break;
                case 3: band.phaseRecovery = unit(random); break;
                case 4: band.gravity = 2.0f * unit(random) - 1.0f; break;
                // The two ranges overlap, so the requested low crossover can be above the high
                // one, for example 4000 and 500 Hz.
                case 5: engine->setCrossover(40.0f + 3960.0f * unit(random), 500.0f + 17500.0f * unit(random)); break;
                case 6:
                    engine->controls.subMono.setFrequency(20.0f + 280.0f * unit(random));
                    engine->controls.subMono.enabled = random() % 2;
                    break;
                default: engine->controls.output.masterDb = 24.0f * unit(random) - 12.0f; break;
            }
            // Bursts and gaps, full scale and anti-phase stretches.
            const float level = (start / block) % 7 == 0 ? 0.0f : 1.0f;
            // Gaps come every 7 blocks and anti-phase runs last 3 of every 13. Since 7 and 13
            // share no factor, the two patterns meet in each combination over 91 blocks.
            const bool antiPhase = (start / block) % 13 < 3;
            for (int i = 0; i < block; ++i) {
                const float l = level * noise.next();
                const float r = antiPhase ? -l : level * noise.next();
                float ol = 0, orr = 0;
                engine->processSample(l, r, ol, orr);
                if (!std::isfinite(ol) || !std::isfinite(orr)) {
                    // FAIL leaves the test at once, so the message names the first bad sample and
                    // not the ones that follow from it.
                    FAIL() << "not finite at sample " << start + i;
                }
                largest = std::max({largest, std::fabs(ol), std::fabs(orr)});
            }
        }
        // A bound of 40 is about +32 dBFS: room for boosts and resonances, but far below a
        // runaway.
        EXPECT_LT(largest, 40.0f);
    }
}

// A block whose output runs away (not finite, or beyond +120 dBFS) comes out silent and
// clears the engine; loud but finite material far below that is processed as it is, and a
// non-finite input sample is processed as silence.
TEST(SpatialEngine, RunawayBlocksComeOutSilentAndLoudOnesDoNot) {
    struct Case {
        const char* name;
        float level;        // of the noise in the burst block
        bool nanInLeft;     // the left channel is NaN instead
        bool silenced;      // the block's output is all zeros
    };
    // The limit of +120 dBFS is 1e6, so 1000 passes and 1e21 does not, although it is finite.
    // 3.4e38 is just under the largest float, so adding two such samples can overflow. With NaN on
    // the left the right channel still carries noise, hence no silence.
    const Case cases[] = {
        {"+60 dBFS noise", 1000.0f, false, false},
        {"1e21 noise", 1e21f, false, true},
        {"3.4e38 noise", 3.4e38f, false, true},
        {"NaN on the left", 0.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = testsig::makeEngine(48000.0f, testsig::everyStageActive());
        const ScopedFlushDenormals flush;
        testsig::Noise noise;
        std::vector<float> left(256), right(256);
        // Twenty ordinary blocks fill the engine's state before the burst, and nineteen after it
        // show how it recovers.
        for (int block = 0; block < 40; ++block) {
            const bool burst = block == 20;
            for (int i = 0; i < 256; ++i) {
                const float level = burst ? c.level : 0.5f;
                left[i] = burst && c.nanInLeft ? NAN : level * noise.next();
                right[i] = level * noise.next();
            }
            // Input and output are the same buffers, so this also covers processing in place.
            engine->processBlock(left.data(), right.data(), left.data(), right.data(), 256);
            float peak = 0.0f;
            for (int i = 0; i < 256; ++i) {
                ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << "block " << block;
                peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
            }
            // The burst block is checked for exact silence or for a peak above 100, which shows
            // that loud material was not cut down. Later blocks are held to the normal level
            // except after the +60 dBFS burst, whose tail is still legitimately loud.
            if (burst) {
                EXPECT_EQ(peak == 0.0f, c.silenced) << "peak " << peak;
                EXPECT_TRUE(c.silenced || c.nanInLeft || peak > 100.0f) << "peak " << peak;
            } else if (block < 20 || c.silenced || c.nanInLeft) {
                // Back at the material's own level at once (a loud burst rings out first).
                EXPECT_LT(peak, 8.0f) << "block " << block;
            }
        }
    }
}

}  // namespace
