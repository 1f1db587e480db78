// The operations the editor will call on the instance: typed entry in real units, the
// automated set that tells the host, the program change that tells it every value, COPY.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dsp/engine/listen_mode.h"
#include "plugin/editor_host.h"
#include "plugin/effect_descriptor.h"
#include "plugin/widener_plugin.h"
#include "profile_folder.h"
#include "test_host.h"
#include "test_signal.h"

namespace {

using testhost::automateCalls;
using testhost::Effect;

// Exercises WidenerPlugin from two sides at once: the host's descriptor, wrapped by Effect, and
// the object behind it, which instance() fetches for the calls an editor makes. A test acts on one
// side and reads the result on the other through get, chunk or automateCalls(), the record of what
// the host was told. That record does not belong to one effect, so it is cleared right before the
// step under test, once the effect is built and prepared.
WidenerPlugin& instance(const Effect& fx) { return *instanceOf(fx.effect); }

TEST(EditorOperations, TypedEntryTakesRealUnitsAndTellsTheHost) {
    struct Case {
        int index;
        float typed;
        bool accepted;
        float value;
    };
    // Typed numbers are clamped to the parameter's real range, then normalised. SubFreq spans 20
    // to 300 Hz, so 160 gives (160 - 20) / 280 = 0.5; Master spans -12 to +12 dB, so -6 gives 6 /
    // 24 = 0.25. Width is typed on a 0 to 200 scale: 100 gives 0.5 and 250 ends at 1. Crossovers,
    // switches and indices outside 0..28 are refused.
    const Case cases[] = {
        {4, 250.0f, true, 1.0f},    {11, 100.0f, true, 0.5f},   {18, -3.0f, true, 0.0f},
        {5, -5.0f, true, 0.0f},     {13, 42.0f, true, 0.42f},   {25, 101.0f, true, 1.0f},
        {2, 20000.0f, true, 1.0f},  {2, 5.0f, true, 0.0f},      {2, 160.0f, true, 0.5f},
        {8, -150.0f, true, 0.0f},   {15, 50.0f, true, 0.75f},   {26, 15.0f, true, 1.0f},
        {26, -6.0f, true, 0.25f},   {0, 1000.0f, false, 0.0f},  {1, 1000.0f, false, 0.0f},
        {3, 1.0f, false, 0.0f},     {7, 1.0f, false, 0.0f},     {9, 1.0f, false, 0.0f},
        {27, 1.0f, false, 0.0f},    {28, 1.0f, false, 0.0f},    {29, 1.0f, false, 0.0f},
        {-1, 1.0f, false, 0.0f},
    };
    // Declared before the effects, so it is destroyed after them; an accepted typed entry saves
    // the session file.
    testhost::ProfileFolder profile;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " typed " << c.typed);
        Effect fx(createEffect);
        const float before = fx.get(c.index);
        automateCalls().clear();
        EXPECT_EQ(instance(fx).setParameterFromDisplayValue(c.index, c.typed), c.accepted);
        if (c.accepted) {
            EXPECT_NEAR(fx.get(c.index), c.value, 1e-6f);
            // Fatal on purpose: the next lines index the first call, which must exist.
            ASSERT_EQ(automateCalls().size(), 1u);
            EXPECT_EQ(automateCalls()[0].effect, fx.effect);
            EXPECT_EQ(automateCalls()[0].index, c.index);
            EXPECT_NEAR(automateCalls()[0].value, c.value, 1e-6f);
        } else {
            EXPECT_EQ(fx.get(c.index), before);
            EXPECT_TRUE(automateCalls().empty());
        }
    }
}

TEST(EditorOperations, AutomatedSetClampsAndTellsTheHostWhatWasStored) {
    Effect fx(createEffect);
    automateCalls().clear();
    instance(fx).setParameterAutomated(6, 1.5f);
    // NaN is stored as the upper bound, 1, not dropped. The value is already 1 here, yet the host
    // is told again: an automated set reports even when nothing moves.
    instance(fx).setParameterAutomated(6, std::numeric_limits<float>::quiet_NaN());
    instance(fx).setParameterAutomated(19, -2.0f);
    instance(fx).setParameterAutomated(29, 0.5f);
    // Four sets give three calls, since index 29 is one past the last parameter.
    ASSERT_EQ(automateCalls().size(), 3u);
    EXPECT_EQ(automateCalls()[0].value, 1.0f);
    EXPECT_EQ(automateCalls()[1].value, 1.0f);
    EXPECT_EQ(automateCalls()[2].value, 0.0f);
    EXPECT_EQ(fx.get(6), 1.0f);
}

TEST(EditorOperations, ProgramChangeTellsTheHostEveryValue) {
    testhost::ProfileFolder profile;
    Effect fx(createEffect);
    automateCalls().clear();
    instance(fx).changeProgramFromEditor(2);
    // One call per parameter in index order; the count is checked first because the loop indexes
    // the list by parameter.
    ASSERT_EQ(automateCalls().size(), 29u);
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(automateCalls()[static_cast<std::size_t>(i)].index, i);
        EXPECT_FLOAT_EQ(automateCalls()[static_cast<std::size_t>(i)].value, fx.get(i)) << i;
    }
    EXPECT_EQ(fx.dispatch(vst2::effGetProgram), 2);
}

TEST(EditorOperations, CopyDuplicatesTheSlotInUse) {
    Effect fx(createEffect);
    fx.dispatch(vst2::effSetProgram, 0, 9);
    // Makes slot A differ from the values slot B starts with, so that a copy that did nothing
    // would show after the switch.
    fx.set(12, 0.77f);
    const std::string onA = fx.chunk();
    automateCalls().clear();
    instance(fx).copySlot();
    EXPECT_EQ(fx.chunk(), onA);   // nothing live changes, the host hears nothing
    EXPECT_TRUE(automateCalls().empty());
    fx.set(28, 1.0f);
    std::string onB = fx.chunk();
    // The last field is eight digits and a comma. In this 280-character text the replacement
    // covers positions 271 to 278 and keeps the final comma.
    onB.replace(onB.size() - 9, 8, "0.000000");   // all but the slot index
    EXPECT_EQ(onB, onA);
    // The copy goes one way: slot A must come back with what it held before.
    fx.set(28, 0.0f);
    EXPECT_EQ(fx.chunk(), onA);
}

}  // namespace

namespace {

TEST(EditorOperations, StateSnapshotForTheDiagnosticsReport) {
    Effect fx(createEffect);
    // Numbers lose their trailing zeros here, unlike in the state text: 0.2 stands for 0.200000.
    // The rate is 44100 although no sample rate has been set yet.
    EXPECT_EQ(instance(fx).buildStateSnapshotJson(),
              "{\"plugin\":\"VevovuZezarod\",\"version\":\"3.1.0\",\"sampleRate\":44100,\"preset\":\"Init Transparent\","
              "\"p0\":0.055556,\"p1\":0.2,\"p2\":0.285714,\"p3\":0,\"p4\":0.5,\"p5\":0,\"p6\":0,\"p7\":0,\"p8\":0.5,"
              "\"p9\":0,\"p10\":0,\"p11\":0.5,\"p12\":0,\"p13\":0,\"p14\":0,\"p15\":0.5,\"p16\":0,\"p17\":0,"
              "\"p18\":0.5,\"p19\":0,\"p20\":0,\"p21\":0,\"p22\":0.5,\"p23\":0,\"p24\":0,\"p25\":1,\"p26\":0.5,"
              "\"p27\":0,\"p28\":0}");
    fx.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    fx.dispatch(vst2::effSetProgram, 0, 23);
    const std::string json = instance(fx).buildStateSnapshotJson();
    EXPECT_NE(json.find("\"sampleRate\":48000,\"preset\":\"Snare & Clap Room\","), std::string::npos) << json;
}

// The console's MONO and DELTA switches go through its port to the audio path: off in a new
// instance, shown in the view, heard from the next block, and neither told to the host nor
// kept in the state.
TEST(EditorOperations, ListenSwitchesReachTheAudioPathAndNoState) {
    testhost::ProfileFolder profile;
    Effect fx(createEffect);
    fx.dispatch(vst2::effSetProgram, 0, 4);   // a wide preset: the two sides differ
    EditorHost host(instance(fx));
    EXPECT_EQ(host.listenSwitches(), ListenSwitches{});
    EXPECT_EQ(host.view().listening, ListenSwitches{});
    const std::string before = fx.chunk();
    automateCalls().clear();

    constexpr int frames = 512;
    // Rebuilds the same two sines at each call, so input never differs between blocks; only the
    // effect's running state and the switches do.
    auto block = [&] {
        std::vector<float> l = testhost::sine(220.0, 44100.0, frames), r = testhost::sine(1330.0, 44100.0, frames, 0.3),
                           oL(frames), oR(frames);
        fx.processStereo(l, r, oL, oR);
        return std::make_pair(oL, oR);
    };
    const auto plain = block();
    // The control: without a left-right difference here, equal sides under MONO would prove
    // nothing.
    EXPECT_NE(plain.first, plain.second);
    host.setListenSwitches({true, false});
    EXPECT_EQ(host.view().listening, (ListenSwitches{true, false}));
    const auto mono = block();
    EXPECT_EQ(mono.first, mono.second);
    host.setListenSwitches({false, true});
    EXPECT_EQ(host.listenSwitches(), (ListenSwitches{false, true}));
    EXPECT_EQ(instance(fx).listenMode, listen::delta);
    host.setListenSwitches({});
    const auto off = block();
    // Compares the two sides with each other, not with the first block, because the effect's
    // running state has moved on since then.
    EXPECT_NE(off.first, off.second);
    EXPECT_TRUE(automateCalls().empty());
    EXPECT_EQ(fx.chunk(), before);
}

}  // namespace
