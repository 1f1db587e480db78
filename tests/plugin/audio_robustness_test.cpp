// Bad input through the descriptor, as a glitching upstream plug-in or a careless automation
// lane gives it: bursts of non-finite and absurdly large samples, and crossover and sub-bass
// frequencies that jump. The output stays finite and never bursts far above the signal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "module_loader.h"
#include "test_host.h"
#include "test_signal.h"

namespace {

using testhost::Effect;
using testhost::moduleEntry;

constexpr int frames = 64;
constexpr int programCount = 32;

// An instance as a host starts it: rate, block size, resumed.
void start(const Effect& fx) {
    fx.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    fx.dispatch(vst2::effSetBlockSize, 0, frames);
    fx.dispatch(vst2::effMainsChanged, 0, 1);
}

// One block through processReplacing; gives the block's output peak, or infinity when a
// sample is not finite.
float runBlock(const Effect& fx, std::vector<float> left, std::vector<float> right) {
    std::vector<float> outL(frames), outR(frames);
    fx.processStereo(left, right, outL, outR);
    if (!testhost::allFinite(outL) || !testhost::allFinite(outR)) {
        return std::numeric_limits<float>::infinity();
    }
    return std::max(testhost::peak(outL), testhost::peak(outR));
}

// Stereo noise of peak 0.5, the same for every instance fed from a fresh one.
struct Material {
    testhost::Noise noise;
    std::vector<float> left = std::vector<float>(frames), right = std::vector<float>(frames);
    void next() {
        for (int i = 0; i < frames; ++i) {
            left[i] = 0.5f * noise.next();
            right[i] = 0.5f * noise.next();
        }
    }
};

struct Burst {
    const char* name;
    float (*sample)(testhost::Noise&, int);
};

const Burst bursts[] = {
    {"NaN", [](testhost::Noise&, int) { return std::numeric_limits<float>::quiet_NaN(); }},
    {"+inf", [](testhost::Noise&, int) { return std::numeric_limits<float>::infinity(); }},
    {"-inf", [](testhost::Noise&, int) { return -std::numeric_limits<float>::infinity(); }},
    {"3.4e38", [](testhost::Noise&, int i) { return i % 2 == 0 ? 3.4e38f : -3.4e38f; }},
    {"1e21 noise", [](testhost::Noise& n, int) { return 1e21f * n.next(); }},
};

// One 64-frame burst on every factory program: the block after it is finite, and so is
// everything later, which settles back to the program's own level on the same material.
TEST(AudioRobustness, BurstsOnEveryProgramRecoverWithinOneBlock) {
    constexpr int before = 40, after = 200;   // blocks; the last 40 are compared
    for (int program = 0; program < programCount; ++program) {
        // The program's level on the material without a burst.
        float usual = 0.0f;
        {
            Effect fx(moduleEntry());
            start(fx);
            fx.dispatch(vst2::effSetProgram, 0, program);
            Material m;
            for (int block = 0; block < before + 1 + after; ++block) {
                m.next();
                const float peak = runBlock(fx, m.left, m.right);
                usual = block >= before + 1 + after - 40 ? std::max(usual, peak) : usual;
            }
        }
        for (const Burst& burst : bursts) {
            SCOPED_TRACE(testing::Message() << "program " << program << ", " << burst.name);
            Effect fx(moduleEntry());
            start(fx);
            fx.dispatch(vst2::effSetProgram, 0, program);
            Material m;
            for (int block = 0; block < before; ++block) {
                m.next();
                ASSERT_TRUE(std::isfinite(runBlock(fx, m.left, m.right)));
            }
            m.next();
            testhost::Noise hostile;
            std::vector<float> left(frames), right(frames);
            for (int i = 0; i < frames; ++i) {
                left[i] = burst.sample(hostile, i);
                right[i] = burst.sample(hostile, i + 1);
            }
            runBlock(fx, left, right);
            float late = 0.0f;
            for (int block = 0; block < after; ++block) {
                m.next();
                const float peak = runBlock(fx, m.left, m.right);
                ASSERT_TRUE(std::isfinite(peak)) << "block " << block << " after the burst";
                late = block >= after - 40 ? std::max(late, peak) : late;
            }
            EXPECT_LE(late, 2.0f * usual) << "the output did not settle back to the program's level";
        }
    }
}

// A setting of the three frequencies, as normalised parameter values.
struct Frequencies {
    float xLow, xHigh, subFreq;
};
// Settings far apart (X_High stays 50 Hz above X_Low, so neither pushes the other).
constexpr Frequencies lowest{0.0f, 0.0f, 0.0f};        // 40 Hz, 500 Hz, 20 Hz
constexpr Frequencies highest{1.0f, 1.0f, 1.0f};       // 4000 Hz, 18000 Hz, 300 Hz
constexpr Frequencies lowHigh{1.0f, 0.0f, 0.0f};       // 4000 Hz (high pushed to 4050), 20 Hz
constexpr Frequencies onlyLow{0.0f, 1.0f, 0.0f};       // 40 Hz, 18000 Hz, 20 Hz

void apply(const Effect& fx, const Frequencies& f) {
    fx.set(0, f.xLow);
    fx.set(1, f.xHigh);
    fx.set(2, f.subFreq);
}

// A sequence of settings: before each block, settings[choice(block)] is applied, through
// setParameter or as a whole state chunk.
struct Sequence {
    Frequencies settings[2];
    int (*choice)(int block);
    bool byChunk;
};

// The largest output peak over blocks [from, to) of an instance on the program with sub-bass
// mono on, running the sequence.
float peakOver(int program, int from, int to, const Sequence& sequence) {
    Effect fx(moduleEntry());
    start(fx);
    fx.dispatch(vst2::effSetProgram, 0, program);
    fx.set(3, 1.0f);   // SubMono on
    std::string chunks[2];
    for (int k = 0; k < 2; ++k) {
        apply(fx, sequence.settings[k]);
        chunks[k] = fx.chunk();
    }
    Material m;
    float peak = 0.0f;
    for (int block = 0; block < to; ++block) {
        const int k = sequence.choice(block);
        if (sequence.byChunk) {
            fx.setChunk(chunks[k]);
        } else {
            apply(fx, sequence.settings[k]);
        }
        m.next();
        const float p = runBlock(fx, m.left, m.right);
        peak = block >= from ? std::max(peak, p) : peak;
    }
    return peak;
}

// Whatever the sequence of jumps between two settings, the output peak stays within +6 dB
// of the larger of the peaks each setting gives in steady state on the same material.
TEST(AudioRobustness, FrequencyJumpsStayWithinSixDecibelsOfTheSteadyStates) {
    struct Case {
        const char* name;
        Sequence sequence;
    };
    const auto once = [](int k) { return k < 200 ? 0 : 1; };
    const auto everyBlock = [](int k) { return k % 2; };
    const Case cases[] = {
        {"X_Low 4000 to 40 once", {{lowHigh, onlyLow}, once, false}},
        {"X_Low 40 to 4000 once", {{onlyLow, lowHigh}, once, false}},
        {"all three lowest to highest once", {{lowest, highest}, once, false}},
        {"all three highest to lowest once", {{highest, lowest}, once, false}},
        {"all three toggled every block", {{lowest, highest}, everyBlock, false}},
        {"all three toggled every 7 blocks", {{lowest, highest}, [](int k) { return (k / 7) % 2; }, false}},
        {"X_High toggled every 3 blocks", {{lowest, onlyLow}, [](int k) { return (k / 3) % 2; }, false}},
        {"X_Low toggled every 40 blocks", {{lowHigh, onlyLow}, [](int k) { return (k / 40) % 2; }, false}},
        {"a state chunk loaded once", {{highest, lowest}, once, true}},
        {"state chunks toggled every block", {{lowest, highest}, everyBlock, true}},
        {"state chunks toggled every 5 blocks", {{lowHigh, lowest}, [](int k) { return (k / 5) % 2; }, true}},
    };
    constexpr int from = 100, to = 700;   // blocks: the steady states have settled by `from`
    for (const int program : {0, 1, 4, 13}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "program " << program << ", " << c.name);
            const auto always = [](int k) { return k >= 0 ? 0 : 1; };
            const Sequence& s = c.sequence;
            const float steadyA = peakOver(program, from, to, {{s.settings[0], s.settings[0]}, always, false});
            const float steadyB = peakOver(program, from, to, {{s.settings[1], s.settings[1]}, always, false});
            const float jumping = peakOver(program, from, to, s);
            ASSERT_TRUE(std::isfinite(jumping));
            EXPECT_LE(jumping, 2.0f * std::max(steadyA, steadyB))
                << "peak " << jumping << " against steady " << steadyA << " and " << steadyB;
        }
    }
}

}  // namespace
