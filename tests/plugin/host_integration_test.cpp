// The module as a host sees it: loaded through its exported entry point and driven only
// through the descriptor.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "module_loader.h"
#include "test_host.h"
#include "test_signal.h"

namespace {

using testhost::Effect;
using testhost::moduleEntry;

// Pins down what the effect promises a host: descriptor fields, names and displays, clamping,
// programs, slots A and B, both chunk forms, bypass and behaviour after close. A test builds fresh
// effects, changes them through set, dispatch or setChunk, and reads back through get, text, chunk
// or rendered audio. Calls from the effect to the host collect in automateCalls and
// updateDisplayCalls, which outlive a single effect and so are reset just before the step being
// measured. parameterCases and defaultStateText describe the same starting state in two forms and
// have to change together.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

std::string display(const Effect& fx, int index) { return fx.text(vst2::effGetParamDisplay, index, vst2::maxParamStrLen); }

TEST(HostIntegration, ExportsEveryEntryNameAndFillsTheDescriptor) {
    for (const char* name : {"VSTPluginMain", "main", "main_plugin"}) {
        SCOPED_TRACE(name);
        const testhost::EntryPoint entry = moduleEntry(name);
        // Stops here if the name is not exported, since the next line calls through the pointer.
        ASSERT_NE(entry, nullptr);
        Effect fx(entry);
        ASSERT_NE(fx.effect, nullptr);
        const vst2::AEffect& e = *fx.effect;
        EXPECT_EQ(e.magic, 0x56737450);
        EXPECT_EQ(e.numPrograms, 32);
        EXPECT_EQ(e.numParams, 29);
        EXPECT_EQ(e.numInputs, 2);
        EXPECT_EQ(e.numOutputs, 2);
        EXPECT_EQ(e.flags, 0x31);
        // Four characters packed with the first in the top byte. Hosts find a plug-in again by
        // this number when they reopen a project, so a new value would cut existing projects off
        // from the effect.
        EXPECT_EQ(e.uniqueID, ('V' << 24) | ('W' << 16) | ('I' << 8) | 'D');
        EXPECT_EQ(e.version, 3100);
        // The accumulating and the double-precision calls are left null, so a host has
        // processReplacing as its one audio path.
        EXPECT_EQ(e.process, nullptr);
        EXPECT_EQ(e.processDoubleReplacing, nullptr);
        EXPECT_NE(e.dispatcher, nullptr);
        EXPECT_NE(e.processReplacing, nullptr);
        EXPECT_NE(e.object, nullptr);
        EXPECT_EQ(e.initialDelay, 0);
        EXPECT_EQ(e.resvd1, 0);
        EXPECT_EQ(e.resvd2, 0);
    }
}

// One row of the expected starting state. The default is the normalised 0..1 value, written to six
// decimals and so compared with a tolerance of 1e-6; the display is the text a host shows for it.
struct ParameterCase {
    int index;
    const char* name;
    const char* label;
    float defaultValue;
    const char* defaultDisplay;
};

// The displays follow from each range. X_Low runs from 40 to 4000 Hz: 40 + 0.055556 * 3960 = 260.
// X_High runs from 500 to 18000 Hz: 500 + 0.2 * 17500 = 4000. SubFreq runs from 20 to 300 Hz: 20 +
// 0.285714 * 280 = 100. The Grav values are signed, so their middle, 0.5, shows as +0.0.
const ParameterCase parameterCases[] = {
    {0, "X_Low", "Hz", 0.055556f, "260"},    {1, "X_High", "Hz", 0.2f, "4000"},
    {2, "SubFreq", "Hz", 0.285714f, "100"},   {3, "SubMono", "", 0.0f, "OFF"},
    {4, "L_Width", "%", 0.5f, "50.0"},        {5, "L_Depth", "%", 0.0f, "0.0"},
    {6, "L_Sprd", "%", 0.0f, "0.0"},          {7, "L_Phase", "", 0.0f, "OFF"},
    {8, "L_Grav", "%", 0.5f, "+0.0"},         {9, "L_Solo", "", 0.0f, "OFF"},
    {10, "L_Mute", "", 0.0f, "OFF"},          {11, "M_Width", "%", 0.5f, "50.0"},
    {12, "M_Depth", "%", 0.0f, "0.0"},        {13, "M_Sprd", "%", 0.0f, "0.0"},
    {14, "M_Phase", "", 0.0f, "OFF"},         {15, "M_Grav", "%", 0.5f, "+0.0"},
    {16, "M_Solo", "", 0.0f, "OFF"},          {17, "M_Mute", "", 0.0f, "OFF"},
    {18, "H_Width", "%", 0.5f, "50.0"},       {19, "H_Depth", "%", 0.0f, "0.0"},
    {20, "H_Sprd", "%", 0.0f, "0.0"},         {21, "H_Phase", "", 0.0f, "OFF"},
    {22, "H_Grav", "%", 0.5f, "+0.0"},        {23, "H_Solo", "", 0.0f, "OFF"},
    {24, "H_Mute", "", 0.0f, "OFF"},          {25, "DryWet", "%", 1.0f, "100.0"},
    {26, "Master", "dB", 0.5f, "+0.0"},       {27, "Bypass", "", 0.0f, "ACTIVE"},
    {28, "SlotAB", "", 0.0f, "A"},
};

TEST(HostIntegration, DefaultsNamesLabelsAndDisplaysAfterConstruction) {
    Effect fx(moduleEntry());
    EXPECT_EQ(fx.dispatch(vst2::effGetProgram), 0);
    for (const ParameterCase& c : parameterCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(fx.get(c.index), c.defaultValue, 1e-6f);
        EXPECT_EQ(fx.text(vst2::effGetParamName, c.index, vst2::maxParamStrLen), c.name);
        EXPECT_EQ(fx.text(vst2::effGetParamLabel, c.index, vst2::maxParamStrLen), c.label);
        EXPECT_EQ(display(fx, c.index), c.defaultDisplay);
    }
    // Out of range, a value reads as 0 while the three text opcodes refuse, so a host can tell a
    // missing parameter from one with an empty label, such as SubMono.
    for (const int index : {29, -1, 1000}) {
        EXPECT_EQ(fx.get(index), 0.0f);
        for (const int opcode : {vst2::effGetParamName, vst2::effGetParamLabel, vst2::effGetParamDisplay}) {
            EXPECT_EQ(fx.text(opcode, index, 8), "(refused)");
        }
    }
}

TEST(HostIntegration, SetParameterClampsAndDisplaysChosenValues) {
    struct Case {
        int index;
        float set;
        float stored;
        const char* shown;
    };
    // NaN goes to the upper bound and minus infinity to the lower. A switch counts as on strictly
    // above 0.5: 0.5 shows OFF and 0.51 shows ON, and the number itself is kept as set, not
    // snapped to 0 or 1.
    const Case cases[] = {
        {5, 1.7f, 1.0f, "100.0"},   {5, -0.2f, 0.0f, "0.0"},    {5, nan, 1.0f, "100.0"},
        {5, -inf, 0.0f, "0.0"},     {3, 0.5f, 0.5f, "OFF"},     {3, 0.51f, 0.51f, "ON"},
        {26, 0.0f, 0.0f, "-12.0"},  {26, 1.0f, 1.0f, "+12.0"},  {8, 0.0f, 0.0f, "-100.0"},
        {22, 1.0f, 1.0f, "+100.0"}, {11, 1.0f, 1.0f, "100.0"},  {25, 0.123f, 0.123f, "12.3"},
        {0, 1.0f, 1.0f, "4000"},    {2, 1.0f, 1.0f, "300"},     {2, 0.0f, 0.0f, "20"},
        {27, 1.0f, 1.0f, "BYPASS"}, {27, 0.5f, 0.5f, "ACTIVE"}, {14, 0.7f, 0.7f, "ON"},
        {28, 1.0f, 1.0f, "B"},      {1, 1.0f, 1.0f, "18000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " set " << c.set);
        // A new effect for each row, so an earlier row cannot push a crossover or switch the slot
        // under a later one.
        Effect fx(moduleEntry());
        fx.set(c.index, c.set);
        EXPECT_FLOAT_EQ(fx.get(c.index), c.stored);
        EXPECT_EQ(display(fx, c.index), c.shown);
    }
    // Writes just past either end must be ignored and must not spill into a neighbouring value,
    // hence the check over the whole table.
    Effect fx(moduleEntry());
    fx.set(29, 0.7f);
    fx.set(-1, 0.7f);
    for (const ParameterCase& c : parameterCases) {
        EXPECT_NEAR(fx.get(c.index), c.defaultValue, 1e-6f) << c.name;
    }
}

// Renders the same noise through two effects and gives the largest sample difference.
float largestDifference(const Effect& a, const Effect& b) {
    testhost::Noise noise;
    float largest = 0.0f;
    // Forty blocks of 512 frames, about 0.46 s at 44100 Hz. Both effects advance by that much, so
    // the caller's instances are no longer at rest afterwards.
    for (int block = 0; block < 40; ++block) {
        std::vector<float> l(512), r(512);
        for (std::size_t i = 0; i < l.size(); ++i) {
            l[i] = 0.5f * noise.next();
            r[i] = 0.5f * noise.next();
        }
        std::vector<float> al(512), ar(512), bl(512), br(512);
        // The second effect gets its own copy of the input, so whatever the first does with its
        // buffers cannot influence the comparison.
        std::vector<float> l2 = l, r2 = r;
        a.processStereo(l, r, al, ar);
        b.processStereo(l2, r2, bl, br);
        for (std::size_t i = 0; i < al.size(); ++i) {
            largest = std::max({largest, std::fabs(al[i] - bl[i]), std::fabs(ar[i] - br[i])});
        }
    }
    return largest;
}

// Where the low crossover pushed the high one, it stays, and X_High says so (as a state text
// holds it): the host hears of it, and a state saved then reloads to the same sound.
TEST(HostIntegration, CrossoverPairStaysWhereTheLowOnePushedIt) {
    Effect fx(moduleEntry());
    fx.set(1, 0.0f);   // 500 Hz
    testhost::automateCalls().clear();
    fx.set(0, 1.0f);   // 4000 Hz pushes the high crossover to 4050 Hz
    EXPECT_EQ(display(fx, 1), "4050");
    const float pushed = 0.202857f;   // (4050 - 500) / 17500 to six decimals
    // Compared exactly: 3550 / 17500 is 0.2028571..., and the effect keeps the value already
    // rounded to six decimals. If it held the longer number, a saved state would reload to a
    // slightly different crossover.
    EXPECT_EQ(fx.get(1), pushed);
    // The host is told about X_High alone; it set X_Low itself and needs no echo.
    ASSERT_EQ(testhost::automateCalls().size(), 1u);
    EXPECT_EQ(testhost::automateCalls()[0].index, 1);
    EXPECT_EQ(testhost::automateCalls()[0].value, pushed);
    fx.set(0, 0.0f);
    EXPECT_EQ(display(fx, 0), "40");
    EXPECT_EQ(display(fx, 1), "4050");
    EXPECT_EQ(fx.get(1), pushed);
    EXPECT_EQ(testhost::automateCalls().size(), 1u);   // the high crossover stayed

    Effect reloaded(moduleEntry());
    ASSERT_EQ(reloaded.setChunk(fx.chunk()), 1);
    EXPECT_EQ(display(reloaded, 1), "4050");
    // Exactly zero, not merely small: the rounded value in the text must lead to the very same
    // samples.
    EXPECT_EQ(largestDifference(fx, reloaded), 0.0f);

    // The push leaves no lock behind. With X_Low back at 40 Hz there is room for 500 Hz, so a
    // direct set is taken as it is.
    fx.set(1, 0.0f);
    EXPECT_EQ(display(fx, 1), "500");
}

TEST(HostIntegration, AnswersCapabilitiesAndNames) {
    Effect fx(moduleEntry());
    // 1 is yes, -1 an explicit no, and 0 means the question is not known. The match is exact, so a
    // capital letter or a trailing blank turns a known capability into an unknown one.
    const struct {
        const char* text;
        std::intptr_t reply;
    } capabilities[] = {
        {"receiveVstTimeInfo", 1}, {"conformsToWindowRules", 1}, {"bypass", 1},
        {"1in2out", 1},            {"2in2out", 1},               {"plugAsChannelInsert", 1},
        {"plugAsSend", 1},         {"receiveVstMidiEvent", -1},  {"sendVstMidiEvent", -1},
        {"Bypass", 0},             {"receiveVstEvents", 0},      {"bypass ", 0},
        {"", 0},
    };
    for (const auto& c : capabilities) {
        EXPECT_EQ(fx.dispatch(vst2::effCanDo, 0, 0, const_cast<char*>(c.text)), c.reply) << '"' << c.text << '"';
    }
    EXPECT_EQ(fx.dispatch(vst2::effCanDo), 0);
    EXPECT_EQ(fx.text(vst2::effGetEffectName, 0, vst2::maxEffectNameLen), "VevovuZezarod");
    EXPECT_EQ(fx.text(vst2::effGetVendorString, 0, vst2::maxEffectNameLen), "Velora Audio");
    EXPECT_EQ(fx.text(vst2::effGetProductString, 0, vst2::maxEffectNameLen), "Velora Zuvuzed");
    EXPECT_EQ(fx.dispatch(vst2::effGetVendorVersion), 3100);
    EXPECT_EQ(fx.dispatch(vst2::effGetVstVersion), 2400);
    EXPECT_EQ(fx.dispatch(vst2::effGetPlugCategory), 5);
    // Opcodes answered with 0.
    for (const int opcode : {0, 4, 11, 25, 27, 42, 52, 56, 60, 61, 77, 1000, -5}) {
        // Unhandled opcodes, among them a negative and a very large one, fall through to 0 even
        // with a null pointer.
        EXPECT_EQ(fx.dispatch(opcode, 0, 1, nullptr, 0.0f), 0) << "opcode " << opcode;
    }
    // Every parameter can be automated, and nothing past them.
    for (const auto& [index, reply] : {std::pair{0, 1}, {28, 1}, {29, 0}, {-1, 0}}) {
        EXPECT_EQ(fx.dispatch(vst2::effCanBeAutomated, index), reply) << "index " << index;
    }
    // None of the queries above may have switched the Bypass parameter.
    EXPECT_EQ(fx.get(27), 0.0f);
    // The value 10 matters for effSetChunk: it claims ten bytes at a null address, and the effect
    // must answer 0 instead of reading them.
    for (const int opcode : {vst2::effGetEffectName, vst2::effGetProgramName, vst2::effGetChunk,
                             vst2::effGetProgramNameIndexed, vst2::effSetChunk}) {
        EXPECT_EQ(fx.dispatch(opcode, 0, 10, nullptr), 0) << "null ptr, opcode " << opcode;
    }
}

// The size before any open, and a parent that is no window: nothing opens.
TEST(HostIntegration, EditorOpcodesAnswerWithoutAWindow) {
    Effect fx(moduleEntry());
    vst2::ERect* rect = nullptr;
    // The pointer argument is the address of a pointer: the effect aims it at a rectangle of its
    // own, so the host has nothing to allocate or free.
    ASSERT_EQ(fx.dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 680);
    EXPECT_EQ(rect->right, 1080);
    int parent = 0;
    EXPECT_EQ(fx.dispatch(vst2::effEditOpen, 0, 0, &parent), 0);
    // Close, idle and key calls are answered with 1 although the open just failed, so a host need
    // not track whether a window exists.
    EXPECT_EQ(fx.dispatch(vst2::effEditClose), 1);
    EXPECT_EQ(fx.dispatch(vst2::effEditIdle), 1);
    EXPECT_EQ(fx.dispatch(vst2::effEditKey), 1);
    EXPECT_EQ(fx.dispatch(vst2::effEditKeyDown, 'a', 0), 0);
}

// The position is the program number, and state texts store that number. Reordering the names
// would make saved states show another program.
const char* const programNames[32] = {
    "Init Transparent",     "Mastering Wide Silk",  "Vocal Air Double",      "Acoustic Guitar Halo",
    "Holographic Synth Pad", "Mono-to-3D Stage",    "Club Tight Sub & Top",  "Drum Overhead Room",
    "Front-to-Back Depth",  "Intimate Piano Stage", "Bass Mono Lock",        "Sub Bass Center Lock",
    "Vocal Whisper Halo",   "Backing Vocal Spread", "Electric Guitar Wall",  "Clean Pluck Shimmer",
    "Supersaw Horizon",     "Analog Brass Section", "Cinematic Strings 3D",  "Immersive Cinema Bus",
    "Mastering Subtle Lift", "Mastering Vinyl Safe", "Phase Rescue Master",  "Snare & Clap Room",
    "Hi-Hat & Top Air",     "Percussion Panorama",  "Reverb Return Wide",    "Ambient Drone Cloud",
    "Electric Keys Shimmer", "Stage Left Offset",   "Stage Right Offset",    "Lo-Fi Mono Box 300Hz",
};

TEST(HostIntegration, NamesEveryProgramAndLoadsIt) {
    Effect fx(moduleEntry());
    for (int p = 0; p < 32; ++p) {
        SCOPED_TRACE(programNames[p]);
        EXPECT_EQ(fx.text(vst2::effGetProgramNameIndexed, p, vst2::maxProgNameLen), programNames[p]);
        // Solo is switched on before each load, so the zero read further down proves that the
        // program reset it and not that it was off all along.
        fx.set(9, 1.0f);
        // Zero is the answer to a successful load too; success has to be read from effGetProgram.
        EXPECT_EQ(fx.dispatch(vst2::effSetProgram, 0, p), 0);
        EXPECT_EQ(fx.dispatch(vst2::effGetProgram), p);
        EXPECT_EQ(fx.text(vst2::effGetProgramName, 0, vst2::maxProgNameLen), programNames[p]);
        EXPECT_EQ(fx.get(9), 0.0f);
        for (int i = 0; i < 29; ++i) {
            EXPECT_TRUE(fx.get(i) >= 0.0f && fx.get(i) <= 1.0f) << i;
        }
    }
    for (const int index : {32, -1, 1000}) {
        // Unlike the parameter texts, a program index out of range is not refused but gets a
        // general name.
        EXPECT_EQ(fx.text(vst2::effGetProgramNameIndexed, index, vst2::maxProgNameLen), "Velora Preset");
    }
}

TEST(HostIntegration, ProgramLoadsSetThePresetValues) {
    Effect fx(moduleEntry());
    // Bypass, a solo and a mute are set first because a program load has to clear them along with
    // setting the sound.
    fx.set(27, 1.0f);
    fx.set(9, 1.0f);
    fx.set(24, 1.0f);
    fx.dispatch(vst2::effSetProgram, 0, 1);
    EXPECT_EQ(fx.get(27), 0.0f);
    EXPECT_EQ(fx.get(9), 0.0f);
    EXPECT_EQ(fx.get(24), 0.0f);
    // The expected value is written from the frequency: 240 Hz in a range of 40 to 4000 Hz gives
    // 200 / 3960, about 0.0505.
    EXPECT_NEAR(fx.get(0), (240.0f - 40.0f) / 3960.0f, 1e-6f);
    EXPECT_NEAR(fx.get(11), 0.62f, 1e-6f);
    EXPECT_EQ(fx.get(3), 1.0f);
    EXPECT_EQ(display(fx, 0), "240");

    fx.dispatch(vst2::effSetProgram, 0, 20);
    EXPECT_NEAR(fx.get(25), 0.75f, 1e-6f);
    fx.dispatch(vst2::effSetProgram, 0, 29);
    // Programs 29 and 30 mirror each other around the centre: 0.36 and 0.64 both lie 0.14 from
    // 0.5, and 0.39 and 0.61 both lie 0.11 from it.
    EXPECT_NEAR(fx.get(15), 0.36f, 1e-6f);
    EXPECT_NEAR(fx.get(22), 0.39f, 1e-6f);
    fx.dispatch(vst2::effSetProgram, 0, 30);
    EXPECT_NEAR(fx.get(15), 0.64f, 1e-6f);
    EXPECT_NEAR(fx.get(22), 0.61f, 1e-6f);
    fx.dispatch(vst2::effSetProgram, 0, 31);
    EXPECT_NEAR(fx.get(2), 0.982143f, 1e-6f);

    // The text holds the program number and the 29 values, so one comparison shows that a bad
    // program number changed neither.
    const std::string before = fx.chunk();
    fx.dispatch(vst2::effSetProgram, 0, 32);
    fx.dispatch(vst2::effSetProgram, 0, -1);
    EXPECT_EQ(fx.chunk(), before);
    EXPECT_EQ(fx.dispatch(vst2::effGetProgram), 31);
}

TEST(HostIntegration, SlotsKeepTheirLastLiveSettings) {
    Effect fx(moduleEntry());
    fx.set(11, 0.8f);   // M_Width on A
    fx.set(16, 1.0f);   // M_Solo: not part of a slot
    fx.set(28, 1.0f);
    EXPECT_EQ(fx.get(28), 1.0f);
    EXPECT_NEAR(fx.get(11), 0.62f, 1e-6f);   // B's start values: the second program
    EXPECT_NEAR(fx.get(0), (240.0f - 40.0f) / 3960.0f, 1e-6f);
    EXPECT_EQ(fx.get(16), 1.0f);
    // The slot takes 0.3 as A and then reads back 0, whereas an ordinary switch keeps the number
    // it was given.
    fx.set(28, 0.3f);
    EXPECT_EQ(fx.get(28), 0.0f);
    EXPECT_NEAR(fx.get(11), 0.8f, 1e-6f);
    EXPECT_EQ(fx.get(16), 1.0f);
    fx.set(28, 0.0f);   // already on A: nothing changes
    EXPECT_NEAR(fx.get(11), 0.8f, 1e-6f);
}

// The prefix with its colon takes 17 characters, the program and its colon 2, and the 29 fields 9
// each: eight digits and a comma. That makes 17 + 2 + 261 = 280.
std::string defaultStateText() {
    return "VEVOVUZEZAROD_V1:0:0.055556,0.200000,0.285714,0.000000,"
           "0.500000,0.000000,0.000000,0.000000,0.500000,0.000000,0.000000,"
           "0.500000,0.000000,0.000000,0.000000,0.500000,0.000000,0.000000,"
           "0.500000,0.000000,0.000000,0.000000,0.500000,0.000000,0.000000,"
           "1.000000,0.500000,0.000000,0.000000,";
}

TEST(HostIntegration, ChunkRoundTripsTheWholeState) {
    Effect fx(moduleEntry());
    EXPECT_EQ(fx.chunk(), defaultStateText());
    EXPECT_EQ(fx.chunk().size(), 280u);

    fx.dispatch(vst2::effSetProgram, 0, 12);
    const float edits[][2] = {{4, 0.91f}, {8, 0.2f}, {10, 1.0f}, {25, 0.33f}, {26, 0.77f}, {1, 0.4f}};
    for (const auto& e : edits) {
        // The index travels as a float in the table; numbers this small convert back exactly.
        fx.set(static_cast<int>(e[0]), e[1]);
    }
    const std::string saved = fx.chunk();
    // One more than the default text, because program 12 has two digits.
    EXPECT_EQ(saved.size(), 281u);
    EXPECT_EQ(saved.rfind("VEVOVUZEZAROD_V1:12:", 0), 0u);

    Effect other(moduleEntry());
    EXPECT_EQ(other.setChunk(saved), 1);
    EXPECT_EQ(other.dispatch(vst2::effGetProgram), 12);
    EXPECT_EQ(other.chunk(), saved);
    for (int i = 0; i < 29; ++i) {
        // Six decimals can shift a value by up to 5e-7, so the limit sits just above that. The
        // displays must still agree exactly.
        EXPECT_NEAR(other.get(i), fx.get(i), 6e-7f) << i;
        EXPECT_EQ(display(other, i), display(fx, i)) << i;
    }
}

// Saved while slot B was in use, the state comes back as saved: the live values stored and
// slot B in use, also into an instance that is on slot A, and one already on B.
TEST(HostIntegration, StateSavedOnSlotBComesBackAsSaved) {
    Effect fx(moduleEntry());
    // The switch comes before the edits, so that they belong to slot B and not to A.
    fx.set(28, 1.0f);
    fx.set(11, 0.9f);
    fx.set(5, 0.4f);
    const std::string saved = fx.chunk();

    for (const float startSlot : {0.0f, 1.0f}) {
        SCOPED_TRACE(startSlot);
        Effect other(moduleEntry());
        other.set(28, startSlot);
        // An edit the loaded state does not contain. If it survived the load, the text comparison
        // below would fail.
        other.set(12, 0.25f);
        ASSERT_EQ(other.setChunk(saved), 1);
        EXPECT_EQ(other.get(28), 1.0f);
        EXPECT_NEAR(other.get(11), 0.9f, 5e-7f);
        EXPECT_NEAR(other.get(5), 0.4f, 5e-7f);
        EXPECT_EQ(other.chunk(), saved);
    }

    // And a state saved on A into an instance on B: the live values land in A.
    Effect onA(moduleEntry());
    onA.set(13, 0.6f);
    const std::string savedOnA = onA.chunk();
    Effect onB(moduleEntry());
    onB.set(28, 1.0f);
    ASSERT_EQ(onB.setChunk(savedOnA), 1);
    EXPECT_EQ(onB.get(28), 0.0f);
    EXPECT_EQ(onB.chunk(), savedOnA);
}

// The head brings its own colon, so a case can leave it out or garble the number; a comma follows
// each field, the last included. Head "7:" with 0.1 and 0.3 gives the prefix and then 7:0.1,0.3,
// as its tail.
std::string withValues(const std::string& head, const std::vector<std::string>& fields) {
    std::string text = "VEVOVUZEZAROD_V1:" + head;
    for (const std::string& f : fields) {
        text += f + ",";
    }
    return text;
}

TEST(HostIntegration, TextReaderIsTolerant) {
    struct Case {
        const char* what;
        // A std::string and not a plain pointer, because one case has a zero byte inside. Its
        // length of 28 is 23 characters, the zero and 4 more that must not be read. The literal is
        // split there so that the following digit does not join the escape.
        std::string text;
        std::intptr_t accepted;
        int program;
        std::vector<std::pair<int, float>> expect;   // parameter values afterwards
    };
    std::vector<std::string> full(29, "0.250000");
    full[28] = "0.000000";
    // Read from parameter 0 on: text that is no number, or an empty field, counts as 0, so L_Width
    // drops from 0.5 to 0. Numbers outside the range are clamped and 1e-50 ends as 0. The
    // non-finite fields, nan and inf, leave X_High at 0.2 and L_Grav at 0.5, as in a fresh effect.
    std::vector<std::string> bad = {"0.3", "nan", "2.5", "-1", "abc", "", " 0.7", "1e-50", "inf", "+0.125"};
    // The program number is only recorded: "3:" alone gives program 3 with the starting values,
    // not that preset's. A number out of range becomes 0 while the values still load. A slot field
    // of 0.5 counts as B and reads back as 1. Without the full 17-character prefix the text is
    // refused and nothing changes.
    const Case cases[] = {
        {"program only", "VEVOVUZEZAROD_V1:3:", 1, 3, {{0, 0.0555556f}, {25, 1.0f}}},
        {"program out of range, values load", withValues("40:", full), 1, 0, {{0, 0.25f}, {27, 0.25f}}},
        {"negative program", withValues("-2:", {"0.5"}), 1, 0, {{0, 0.5f}}},
        {"no program number", withValues(":", {"0.5"}), 1, 0, {{0, 0.5f}}},
        {"no colon at all", "VEVOVUZEZAROD_V1:", 1, 0, {{0, 0.0555556f}}},
        {"blank before the program", withValues(" 9:", {"0.5"}), 1, 9, {{0, 0.5f}}},
        {"program without a colon", "VEVOVUZEZAROD_V1:6,0.5,", 1, 6, {{0, 0.0555556f}}},
        {"odd fields",
         withValues("5:", bad),
         1,
         5,
         {{0, 0.3f}, {1, 0.2f}, {2, 1.0f}, {3, 0.0f}, {4, 0.0f}, {5, 0.0f}, {6, 0.7f}, {7, 0.0f}, {8, 0.5f}, {9, 0.125f}}},
        {"fewer values", withValues("7:", {"0.1", "0.3"}), 1, 7, {{0, 0.1f}, {1, 0.3f}, {2, 0.285714f}}},
        {"extra values ignored", withValues("1:", std::vector<std::string>(40, "0.5")), 1, 1, {{28, 1.0f}, {27, 0.5f}}},
        {"last value without comma", "VEVOVUZEZAROD_V1:2:0.75", 1, 2, {{0, 0.75f}}},
        {"a zero byte ends the text", std::string("VEVOVUZEZAROD_V1:4:0.5,\0" "0.9,", 28), 1, 4, {{0, 0.5f}, {1, 0.2f}}},
        {"16 characters of the prefix", "VEVOVUZEZAROD_V1", 0, 0, {{0, 0.0555556f}}},
        {"wrong prefix", "WEVOVUZEZAROD_V1:3:0.5,0.5,", 0, 0, {{0, 0.0555556f}}},
        {"lower-case prefix", "vevovuzezarod_v1:3:0.5,", 0, 0, {{0, 0.0555556f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh effect for each case, so a value the text did not supply shows its default.
        Effect fx(moduleEntry());
        EXPECT_EQ(fx.setChunk(c.text), c.accepted);
        EXPECT_EQ(fx.dispatch(vst2::effGetProgram), c.program);
        for (const auto& [index, value] : c.expect) {
            EXPECT_NEAR(fx.get(index), value, 1e-6f) << "parameter " << index;
        }
    }
}

TEST(HostIntegration, BinaryChunkOf116BytesLoadsAnd115IsRefused) {
    // One float more than there are parameters. The 29 values need 29 * 4 = 116 bytes, and the
    // array has 120.
    float values[30];
    for (int i = 0; i < 30; ++i) {
        values[i] = 0.01f * static_cast<float>(i + 1);
    }
    values[3] = nan;
    values[4] = 1.5f;
    values[5] = -inf;
    values[28] = 1.0f;   // slot B with these values live
    Effect fx(moduleEntry());
    fx.dispatch(vst2::effSetProgram, 0, 6);
    EXPECT_EQ(fx.setChunk(values, 115), 0);
    // After the refusal program 6 is still in force, with X_Low at 220 Hz: nothing was taken from
    // the short block.
    EXPECT_NEAR(fx.get(0), (220.0f - 40.0f) / 3960.0f, 1e-6f);
    // Four bytes too many are accepted, and the thirtieth float is ignored.
    EXPECT_EQ(fx.setChunk(values, 120), 1);
    // The binary form carries no program number, so the one already selected stays.
    EXPECT_EQ(fx.dispatch(vst2::effGetProgram), 6);
    for (int i = 0; i < 29; ++i) {
        // NaN becomes 0 here, whereas setParameter turns it into 1. The two crossovers need no
        // push: 0.01 is 79.6 Hz and 0.02 is 850 Hz, far enough apart to be kept as sent.
        const float want = i == 3 || i == 5 ? 0.0f : (i == 4 || i == 28 ? 1.0f : values[i]);
        EXPECT_NEAR(fx.get(i), want, 1e-7f) << i;
    }
    Effect small(moduleEntry());
    // Sixteen bytes are too few for either form: the text prefix alone needs 17 and the binary
    // values 116.
    EXPECT_EQ(small.setChunk(values, 16), 0);
    EXPECT_EQ(small.setChunk(values, 0), 0);
    EXPECT_EQ(small.chunk(), defaultStateText());
}

// A host that uses the descriptor's user field for itself, as several do right after the
// entry point returns: the effect keeps working, since it finds itself through `object`.
TEST(HostIntegration, HostMayOverwriteTheUserField) {
    Effect fx(moduleEntry());
    int hostsOwnRecord = 0;
    fx.effect->user = &hostsOwnRecord;
    fx.set(5, 0.5f);
    EXPECT_EQ(fx.get(5), 0.5f);
    EXPECT_EQ(fx.dispatch(vst2::effSetProgram, 0, 2), 0);
    EXPECT_EQ(fx.dispatch(vst2::effGetProgram), 2);
    std::vector<float> l(64, 0.1f), r(64, 0.1f), outL(64), outR(64);
    fx.processStereo(l, r, outL, outR);
    EXPECT_NE(outL[63], 0.0f);
    EXPECT_EQ(fx.dispatch(vst2::effClose), 1);
    EXPECT_EQ(fx.effect->object, nullptr);
    // The field now holds the host's pointer, so closing must not write through it or treat it as
    // the effect's own.
    EXPECT_EQ(hostsOwnRecord, 0);
}

TEST(HostIntegration, CallsAfterCloseFindNoInstance) {
    Effect fx(moduleEntry());
    fx.set(5, 0.5f);
    EXPECT_EQ(fx.dispatch(vst2::effClose), 1);
    EXPECT_EQ(fx.effect->object, nullptr);
    EXPECT_EQ(fx.effect->user, nullptr);
    EXPECT_EQ(fx.effect->magic, 0x56737450);   // the descriptor is still there
    EXPECT_EQ(fx.get(5), 0.0f);
    fx.set(5, 1.0f);
    // The outputs start at 7, a value that would be overwritten by silence or by a copy of the
    // input; finding it unchanged shows that the call wrote nothing.
    std::vector<float> l(32, 0.5f), r(32, 0.5f), outL(32, 7.0f), outR(32, 7.0f);
    fx.processStereo(l, r, outL, outR);
    EXPECT_EQ(outL, std::vector<float>(32, 7.0f));
    EXPECT_EQ(outR, std::vector<float>(32, 7.0f));
    // Every other opcode answers 0 and writes nothing, those that need no instance too.
    char canDoText[] = "bypass";
    // A null entry means the scratch buffer is passed instead. The effCanDo row asks for "bypass",
    // which an open effect answers with 1, so a 0 can only come from the closed state.
    const struct {
        int opcode;
        int index;
        void* ptr;
    } closed[] = {
        {vst2::effGetProgram, 0, nullptr},      {vst2::effSetProgram, 0, nullptr},
        {vst2::effGetProgramName, 0, nullptr},  {vst2::effGetParamName, 0, nullptr},
        {vst2::effGetParamLabel, 0, nullptr},   {vst2::effGetParamDisplay, 0, nullptr},
        {vst2::effGetChunk, 0, nullptr},        {vst2::effSetSampleRate, 0, nullptr},
        {vst2::effGetProgramNameIndexed, 3, nullptr}, {vst2::effCanDo, 0, canDoText},
        {vst2::effGetEffectName, 0, nullptr},   {vst2::effGetVendorString, 0, nullptr},
        {vst2::effGetProductString, 0, nullptr}, {vst2::effGetVendorVersion, 0, nullptr},
        {vst2::effGetPlugCategory, 0, nullptr}, {vst2::effGetVstVersion, 0, nullptr},
        {vst2::effCanBeAutomated, 0, nullptr},  {vst2::effSetBypass, 0, nullptr},
        {vst2::effEditGetRect, 0, nullptr},     {vst2::effEditIdle, 0, nullptr},
        {vst2::effEditKey, 0, nullptr},         {vst2::effEditKeyDown, 0, nullptr},
    };
    for (const auto& c : closed) {
        char buffer[64];
        // A known fill makes writes visible: all 64 bytes must still hold it after the call.
        std::memset(buffer, 0x5a, sizeof buffer);
        void* ptr = c.ptr != nullptr ? c.ptr : buffer;
        EXPECT_EQ(fx.dispatch(c.opcode, c.index, 1, ptr, 48000.0f), 0) << "opcode " << c.opcode;
        EXPECT_EQ(std::count(buffer, buffer + sizeof buffer, '\x5a'), 64) << "opcode " << c.opcode << " wrote";
    }
    // The two close calls are the exception and still answer 1, also when repeated.
    EXPECT_EQ(fx.dispatch(vst2::effClose), 1);
    EXPECT_EQ(fx.dispatch(vst2::effEditClose), 1);
}

// The host's own bypass: the input comes out bit for bit, in place and apart, and nothing
// the host stores (the Bypass parameter, the program, the state) changes.
TEST(HostIntegration, HostBypassPassesTheInputThroughUntilCleared) {
    Effect fx(moduleEntry());
    fx.dispatch(vst2::effSetProgram, 0, 5);
    const std::string state = fx.chunk();
    testhost::Noise noise;
    std::vector<float> l(300), r(300);
    for (std::size_t i = 0; i < l.size(); ++i) {
        l[i] = 0.8f * noise.next();
        r[i] = 0.3f * noise.next();
    }
    EXPECT_EQ(fx.dispatch(vst2::effSetBypass, 0, 1), 1);
    for (int block = 0; block < 3; ++block) {
        // Fresh copies in each round, because the in-place call below uses the input buffers as
        // outputs.
        std::vector<float> inL = l, inR = r, outL(l.size()), outR(r.size());
        fx.processStereo(inL, inR, outL, outR);
        EXPECT_EQ(outL, l);
        EXPECT_EQ(outR, r);
        float* inPlace[2] = {inL.data(), inR.data()};
        fx.process(inPlace, inPlace, static_cast<std::int32_t>(inL.size()));
        EXPECT_EQ(inL, l);
        EXPECT_EQ(inR, r);
    }
    // The host's bypass is kept apart from parameter 27. If it were stored there, it would show in
    // the display and end up in the saved state.
    EXPECT_EQ(fx.get(27), 0.0f);
    EXPECT_EQ(display(fx, 27), "ACTIVE");
    EXPECT_EQ(fx.dispatch(vst2::effGetProgram), 5);
    EXPECT_EQ(fx.chunk(), state);

    EXPECT_EQ(fx.dispatch(vst2::effSetBypass, 0, 0), 1);
    std::vector<float> inL = l, inR = r, outL(l.size()), outR(r.size());
    fx.processStereo(inL, inR, outL, outR);
    EXPECT_NE(outL, l);   // "Mono-to-3D Stage" reshapes the image again
}

// A slot switch through setParameter changes the other values: the host hears each one that
// moved, with the value getParameter then gives, and is asked to re-read its display.
TEST(HostIntegration, SlotSwitchFromTheHostTellsItEveryValueThatMoved) {
    Effect fx(moduleEntry());
    fx.set(11, 0.8f);
    // Reset after the edit and before the switch, so that only the switch is counted.
    testhost::automateCalls().clear();
    testhost::updateDisplayCalls() = 0;
    fx.set(28, 1.0f);
    // A single request to refresh the display covers the whole switch, however many values moved.
    EXPECT_EQ(testhost::updateDisplayCalls(), 1);
    std::vector<int> told;
    for (const testhost::AutomateCall& call : testhost::automateCalls()) {
        EXPECT_EQ(call.effect, fx.effect);
        // The slot parameter is the one the host has just set, so it is not reported back.
        EXPECT_NE(call.index, 28);
        EXPECT_EQ(call.value, fx.get(call.index)) << "index " << call.index;
        told.push_back(call.index);
    }
    EXPECT_NE(std::find(told.begin(), told.end(), 11), told.end());   // 0.8 became 0.62
    EXPECT_EQ(std::find(told.begin(), told.end(), 16), told.end());   // solo stayed off

    // Setting what the host already holds tells it nothing more.
    testhost::automateCalls().clear();
    // Slot B is already in use and M_Width already has this value; reporting either again could
    // make a host record automation nobody played.
    fx.set(28, 1.0f);
    fx.set(11, fx.get(11));
    EXPECT_TRUE(testhost::automateCalls().empty());
    EXPECT_EQ(testhost::updateDisplayCalls(), 1);
}

TEST(HostIntegration, TwoInstancesAreIndependent) {
    Effect a(moduleEntry());
    Effect b(moduleEntry());
    a.set(4, 0.9f);
    b.dispatch(vst2::effSetProgram, 0, 3);
    a.set(28, 1.0f);
    EXPECT_EQ(b.get(28), 0.0f);
    EXPECT_EQ(a.dispatch(vst2::effGetProgram), 0);
    EXPECT_EQ(b.dispatch(vst2::effGetProgram), 3);
    EXPECT_NEAR(b.get(4), 0.35f, 1e-6f);
    // Closing one instance must leave the other's values and program intact, which would fail if
    // they shared state.
    a.close();
    EXPECT_NEAR(b.get(4), 0.35f, 1e-6f);
    EXPECT_EQ(b.chunk().rfind("VEVOVUZEZAROD_V1:3:", 0), 0u);
}

// A host that sets a locale with a decimal comma must still get a state text with full
// stops, and read it back.
TEST(HostIntegration, StateTextIgnoresTheProcessLocale) {
    // With a null name setlocale only asks. The answer is copied because later calls may overwrite
    // the storage it points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    bool comma = false;
    // Locale names differ between systems, so several spellings are tried until one exists and
    // really prints a comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "German", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            char probe[16];
            // Asks the C library itself: 0.5 printed as 0,5 shows that the decimal comma is in
            // force.
            std::snprintf(probe, sizeof probe, "%.1f", 0.5);
            comma = std::strchr(probe, ',') != nullptr;
            if (comma) {
                break;
            }
        }
    }
    if (!comma) {
        // A locale without a comma may have been set on the way, so the old one is put back before
        // skipping too.
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma on this system";
    }
    // Built while the comma locale is active, so construction, writing and reading all run under
    // it.
    Effect fx(moduleEntry());
    EXPECT_EQ(fx.chunk(), defaultStateText());
    fx.set(7, 0.3f);
    const std::string saved = fx.chunk();
    Effect other(moduleEntry());
    EXPECT_EQ(other.setChunk(saved), 1);
    EXPECT_NEAR(other.get(7), 0.3f, 5e-7f);
    // A reader that followed the locale would stop at the full stop and take 0.055556 as 0.
    EXPECT_NEAR(other.get(0), 0.0555556f, 1e-6f);
    // The locale belongs to the whole process, so leaving it changed would reach tests that run
    // later.
    std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
