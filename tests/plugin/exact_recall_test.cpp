// Recall is exact, as a null test hears it: whatever path a value takes into the plug-in
// (host, program, A/B slot, editor, typed entry, chunk, session file), a state saved and
// loaded into a fresh instance renders the same bits as the instance it was saved from, and
// a value that glided there sounds as the value loaded outright.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plugin/effect_descriptor.h"
#include "plugin/widener_plugin.h"
#include "profile_folder.h"
#include "test_host.h"
#include "test_signal.h"

namespace {

using testhost::Effect;

WidenerPlugin& instance(const Effect& fx) { return *instanceOf(fx.effect); }

void prepare(const Effect& fx, float rate) {
    fx.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
    fx.dispatch(vst2::effMainsChanged, 0, 1);
}

// Silence for long enough that every glide has landed (a value gliding to 0 ends with the
// flush to zero after some 0.36 s, and the effect does not yet sleep), then noise: the
// interleaved output. Both halves of a comparison run through the same blocks.
std::vector<float> render(const Effect& fx, float rate) {
    const int frames = rate > 50000.0f ? 1024 : 512;
    constexpr int silentBlocks = 40, playedBlocks = 6;
    testhost::Noise noise;
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames), out;
    for (int block = 0; block < silentBlocks + playedBlocks; ++block) {
        for (int i = 0; i < frames; ++i) {
            inL[i] = block < silentBlocks ? 0.0f : 0.5f * noise.next();
            inR[i] = block < silentBlocks ? 0.0f : 0.5f * noise.next();
        }
        fx.processStereo(inL, inR, outL, outR);
        for (int i = 0; i < frames; ++i) {
            out.push_back(outL[i]);
            out.push_back(outR[i]);
        }
    }
    return out;
}

// The renders agree bit for bit, or the first sample that differs and the largest difference.
void expectSameBits(const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    if (std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0) {
        return;
    }
    std::size_t first = 0;
    float largest = 0.0f;
    for (std::size_t i = a.size(); i-- > 0;) {
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) {
            first = i;
            largest = std::max(largest, std::fabs(a[i] - b[i]));
        }
    }
    ADD_FAILURE() << "first difference at sample " << first / 2 << ", largest "
                  << 20.0 * std::log10(static_cast<double>(largest)) << " dBFS";
}

// getParameter gives, bit for bit, the value each field of the saved state text reads as.
void expectLiveValuesAreTheSavedOnes(const Effect& fx) {
    const std::string text = fx.chunk();
    std::size_t pos = text.find(':', text.find(':') + 1);
    ASSERT_NE(pos, std::string::npos);
    for (int i = 0; i < parameterCount; ++i) {
        const float stored = static_cast<float>(std::strtod(text.c_str() + pos + 1, nullptr));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fx.get(i)), std::bit_cast<std::uint32_t>(stored))
            << "parameter " << i << ": " << fx.get(i) << " live, " << stored << " stored";
        pos = text.find(',', pos + 1);
        ASSERT_NE(pos, std::string::npos);
    }
}

// Saves the effect's state, loads it into a fresh effect at the same rate, and renders both.
void expectReloadRendersTheSame(const Effect& fx, float rate) {
    expectLiveValuesAreTheSavedOnes(fx);
    const std::string saved = fx.chunk();
    Effect reloaded(createEffect);
    prepare(reloaded, rate);
    ASSERT_EQ(reloaded.setChunk(saved), 1);
    EXPECT_EQ(reloaded.chunk(), saved);
    expectSameBits(render(fx, rate), render(reloaded, rate));
}

// Host automation with values a state text cannot hold as they are, which glide a long way.
// A band value stays on its side of the threshold that runs its stage (width past 100 %,
// depth and spread above 0): a stage that comes on partway through starts its modulation
// there, which no value loaded outright can repeat.
struct HostValue {
    int index;
    float value;   // a fixed value, or the fraction of the way to 1 past `on`
    float on = -1.0f;
};
const HostValue hostValues[] = {
    {0, 0.123456789f},         {2, 1.0f / 3.0f},          {3, 1.0f},
    {8, 0.61803398f},          {22, 0.1f},                {25, 0.8333333f},
    {26, 0.5416667f},          {4, 0.7071068f, 0.5005f},  {11, 0.7071068f, 0.5005f},
    {18, 0.2857143f, 0.5005f}, {12, 0.7071068f, 5e-4f},   {13, 0.1428571f, 5e-4f},
    {19, 0.3333333f, 5e-4f},
};

float hostValueFor(const HostValue& h, float now) {
    if (h.on < 0.0f) {
        return h.value;
    }
    return now > h.on ? h.on + (1.0f - h.on) * h.value : now * h.value;
}

TEST(ExactRecall, EveryProgramAndHostSetValuesReloadToTheSameBits) {
    for (const float rate : {44100.0f, 96000.0f}) {
        for (int program = 0; program < 32; ++program) {
            if (rate > 50000.0f && program % 8 != 1) {
                continue;   // at 96 kHz a few programs suffice
            }
            for (const bool automated : {false, true}) {
                SCOPED_TRACE(testing::Message() << "program " << program << " at " << rate << " Hz"
                                                << (automated ? ", host-set values" : ""));
                Effect fx(createEffect);
                prepare(fx, rate);
                fx.dispatch(vst2::effSetProgram, 0, program);
                if (automated) {
                    for (const HostValue& h : hostValues) {
                        // Before playback: the values glide there.
                        fx.set(h.index, hostValueFor(h, fx.get(h.index)));
                    }
                }
                expectReloadRendersTheSame(fx, rate);
            }
        }
    }
}

// The other ways values come in, each followed by a save and a reload.
TEST(ExactRecall, SlotsEditorAndBinaryChunksReloadToTheSameBits) {
    const float awkward[parameterCount] = {
        0.3141593f, 0.4142136f, 0.7182818f, 1.0f, 0.5773503f, 0.1111111f, 0.2222222f, 0.3333333f,
        0.4444444f, 0.0f,       0.0f,       0.6666667f, 0.7777777f, 0.8888888f, 0.9999999f, 0.0000005f,
        0.0f,       0.0f,       0.1428571f, 0.2857143f, 0.4285714f, 0.5714286f, 0.7142857f, 0.0f,
        0.0f,       0.9090909f, 0.6363636f, 0.0f,       1.0f};
    struct Case {
        const char* name;
        std::function<void(const Effect&)> act;
    };
    const Case cases[] = {
        {"slot B's start values", [](const Effect& fx) { fx.set(28, 1.0f); }},
        {"an edit on slot A, to B and back",
         [](const Effect& fx) {
             fx.set(11, 0.7071068f);
             fx.set(28, 1.0f);
             fx.set(12, 0.3333333f);
             fx.set(28, 0.0f);
         }},
        {"an edit copied to B, then B",
         [](const Effect& fx) {
             fx.set(13, 0.2857143f);
             instance(fx).copySlot();
             fx.set(28, 1.0f);
         }},
        {"typed entry",
         [](const Effect& fx) {
             instance(fx).setParameterFromDisplayValue(4, 83.4567f);
             instance(fx).setParameterFromDisplayValue(2, 77.7777f);
             instance(fx).setParameterFromDisplayValue(26, 3.33333f);
         }},
        {"the editor's program change",
         [](const Effect& fx) { instance(fx).changeProgramFromEditor(13); }},
        {"editor automation", [](const Effect& fx) { instance(fx).setParameterAutomated(19, 0.12345678f); }},
        {"a binary chunk", [&awkward](const Effect& fx) { ASSERT_EQ(fx.setChunk(awkward, sizeof awkward), 1); }},
        {"a binary chunk on slot B",
         [&awkward](const Effect& fx) {
             float onB[parameterCount];
             std::memcpy(onB, awkward, sizeof onB);
             onB[28] = 0.9999999f;
             ASSERT_EQ(fx.setChunk(onB, sizeof onB), 1);
             fx.set(28, 0.0f);
         }},
        {"the high crossover pushed by the low one, which comes back",
         [](const Effect& fx) {
             fx.set(1, 0.0f);
             fx.set(0, 1.0f);
             fx.set(0, 0.3f);
         }},
        {"the high crossover set below the low one, which comes back",
         [](const Effect& fx) {
             fx.set(0, 0.5f);
             fx.set(1, 0.01f);
             fx.set(0, 0.1f);
         }},
    };
    testhost::ProfileFolder profile;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Effect fx(createEffect);
        prepare(fx, 44100.0f);
        fx.dispatch(vst2::effSetProgram, 0, 5);
        c.act(fx);
        expectReloadRendersTheSame(fx, 44100.0f);
    }
}

// RECOVER in a fresh instance plays what the editor played when it saved the session file.
TEST(ExactRecall, SessionFileRecoversToTheSameBits) {
    testhost::ProfileFolder profile;
    for (int program = 0; program < 32; ++program) {
        SCOPED_TRACE(testing::Message() << "program " << program);
        Effect editor(createEffect);
        prepare(editor, 44100.0f);
        instance(editor).changeProgramFromEditor(program);
        instance(editor).setParameterFromDisplayValue(12, 37.77777f);   // saves the session file
        expectLiveValuesAreTheSavedOnes(editor);
        Effect recovered(createEffect);
        prepare(recovered, 44100.0f);
        ASSERT_TRUE(instance(recovered).restoreSessionVault());
        EXPECT_EQ(recovered.chunk(), editor.chunk());
        expectSameBits(render(editor, 44100.0f), render(recovered, 44100.0f));
    }
}

}  // namespace
