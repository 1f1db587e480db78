// The host shield with real faults raised inside each guarded entry point, through the test
// build of the module (VevovuZezarodFaults), loaded as a host loads it. On Windows the faults
// are hardware faults, C++ exceptions, stack overflows and faults on the host's own buffers;
// elsewhere the shield catches C++ exceptions only.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <ctime>
#include <filesystem>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "module_loader.h"
#include "platform/fault_guard.h"
#include "platform/file_io.h"
#include "plugin/fault_injection.h"
#include "profile_folder.h"
#include "test_host.h"
#include "test_signal.h"

namespace {

using testhost::ProfileFolder;

constexpr int frames = 256;
constexpr int dryWetIndex = 25;   // "DryWet", 1.0 by default: a value getParameter cannot give by accident

struct Injection {
    void (*arm)(int, int);
    void (*holdLog)(int);
    void (*resetShield)(vst2::AEffect*);
    int (*tripped)(vst2::AEffect*);
    testhost::EntryPoint entry;

    static const Injection& get() {
        static const Injection injection = [] {
            const testhost::LoadedModule& module = testhost::faultInjectionModule();
            return Injection{reinterpret_cast<void (*)(int, int)>(module.symbol("vzFaultInjectionArm")),
                             reinterpret_cast<void (*)(int)>(module.symbol("vzFaultInjectionHoldLog")),
                             reinterpret_cast<void (*)(vst2::AEffect*)>(module.symbol("vzFaultInjectionResetShield")),
                             reinterpret_cast<int (*)(vst2::AEffect*)>(module.symbol("vzFaultInjectionShieldTripped")),
                             reinterpret_cast<testhost::EntryPoint>(module.symbol("VSTPluginMain"))};
        }();
        return injection;
    }
};

void arm(FaultSite site, FaultKind kind) { Injection::get().arm(static_cast<int>(site), static_cast<int>(kind)); }

std::filesystem::path logFile(const ProfileFolder& profile) {
    return profile.root / "VeloraAudio" / "CrashReports" / "host_shield_log.txt";
}

// The log's records, carriage returns checked and dropped (the file is written in text mode).
std::vector<std::string> records(const ProfileFolder& profile) {
    std::string text = readWholeFile(logFile(profile)).value_or("");
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
#ifdef _WIN32
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a line without carriage return at " << i;
        }
#endif
        if (text[i] != '\r') {
            plain.push_back(text[i]);
        }
    }
    std::vector<std::string> out;
    for (std::size_t at = 0; at < plain.size();) {
        const std::size_t end = plain.find("\n\n", at);
        const std::size_t stop = end == std::string::npos ? plain.size() : end + 2;
        out.push_back(plain.substr(at, stop - at));
        at = stop;
    }
    return out;
}

std::string localNow() {
    const std::time_t now = std::time(nullptr);
    char text[64] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    return text;
}

bool upperHex(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// One record in its exact seven-line form, written by this thread between the two times.
void expectRecord(const std::string& record, const std::string& component, const std::string& exception,
                  const std::string& from, const std::string& to) {
    SCOPED_TRACE(record);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = record.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(record.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 8u);
    ASSERT_EQ(lines[0].size(), 49u);
    const std::string time = lines[0].substr(1, 19);
    EXPECT_EQ(lines[0], "[" + time + "] [VELORA HOST SHIELD ACTIVE]");
    EXPECT_TRUE(time >= from && time <= to) << time << " not in " << from << " .. " << to;
    EXPECT_EQ(lines[1], "  Plugin:    VevovuZezarod");
    EXPECT_EQ(lines[2], "  Component: " + component);
    EXPECT_EQ(lines[3], "  Exception: " + exception);
    EXPECT_EQ(lines[4].substr(0, 15), "  Address:   0x");
    EXPECT_EQ(lines[4].size(), 31u);
    EXPECT_TRUE(upperHex(lines[4].substr(15)));
    const std::string decimal = std::to_string(currentThreadId());
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(currentThreadId()));
    EXPECT_EQ(lines[5], "  Thread ID: " + decimal + " (0x" + hex + ")");
    EXPECT_EQ(lines[6], "  Action:    DAW SHIELDED. Auto-bypassed cleanly without host crash.");
    EXPECT_EQ(lines[7], "");
}

// An effect of the test module, with a host callback of the test's choosing.
struct FaultyEffect {
    vst2::AEffect* effect;
    explicit FaultyEffect(vst2::HostCallback host = testhost::recordingHostCallback)
        : effect(Injection::get().entry(host)) {}
    ~FaultyEffect() { effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f); }
    FaultyEffect(const FaultyEffect&) = delete;
    FaultyEffect& operator=(const FaultyEffect&) = delete;
    bool tripped() const { return Injection::get().tripped(effect) != 0; }
};

struct Block {
    std::vector<float> inL = testhost::sine(440.0, 44100.0, frames), inR = testhost::sine(660.0, 44100.0, frames, 0.3);
    std::vector<float> outL = std::vector<float>(frames, 7.0f), outR = std::vector<float>(frames, 7.0f);
    void run(vst2::AEffect* effect) {
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        effect->processReplacing(effect, inputs, outputs, frames);
    }
    bool passedThrough() const { return outL == inL && outR == inR; }
};

// Calls the site's entry point and checks its neutral result.
void callAndExpectNeutral(FaultyEffect& fx, FaultSite site) {
    vst2::AEffect* e = fx.effect;
    switch (site) {
    case FaultSite::dispatcher: {
        char vendor[64] = {};
        EXPECT_EQ(e->dispatcher(e, vst2::effGetVendorString, 0, 0, vendor, 0.0f), 0);
        break;
    }
    case FaultSite::setParameter: {
        const float before = e->getParameter(e, dryWetIndex);
        e->setParameter(e, dryWetIndex, 0.25f);   // the fault comes before the value is applied
        EXPECT_EQ(e->getParameter(e, dryWetIndex), before);
        break;
    }
    case FaultSite::getParameter:
        EXPECT_EQ(e->getParameter(e, dryWetIndex), 0.0f);
        EXPECT_EQ(e->getParameter(e, dryWetIndex), 1.0f);   // armed once: the next call answers
        break;
    case FaultSite::processBlock: {
        const unsigned int mode = _mm_getcsr();
        Block block;
        block.run(e);
        EXPECT_TRUE(block.passedThrough()) << "the faulting block passes through";
        EXPECT_EQ(_mm_getcsr(), mode) << "the host's floating-point mode comes back";
        break;
    }
    case FaultSite::editorPaint:   // needs an open editor: the editor's own tests raise it
    case FaultSite::count:
        break;
    }
    EXPECT_EQ(fx.tripped(), site == FaultSite::processBlock) << "only the audio guard trips the shield";
}

struct KindCase {
    FaultKind kind;
    const char* exception;
};
const KindCase kinds[] = {
    {FaultKind::cppException, "0xE06D7363 (CPP_EXCEPTION)"},
#ifdef _WIN32
    {FaultKind::accessViolation, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
    {FaultKind::integerDivideByZero, "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
    {FaultKind::stackOverflow, "0xC00000FD (STACK_OVERFLOW)"},
    {FaultKind::unknownCode, "UNKNOWN_EXCEPTION"},
#endif
};
struct SiteCase {
    FaultSite site;
    const char* component;
};
const SiteCase sites[] = {
    {FaultSite::dispatcher, "PluginDispatcher"},
    {FaultSite::setParameter, "PluginSetParameter"},
    {FaultSite::getParameter, "PluginGetParameter"},
    {FaultSite::processBlock, "PluginProcessReplacing"},
};

// Every fault kind in every entry point, each twice in a row on this thread (so a stack
// overflow also follows another one): the neutral result, one exact record each, and the
// effect still answers afterwards.
TEST(HostShield, EveryEntryPointSurvivesEveryFaultKind) {
    for (const SiteCase& s : sites) {
        for (const KindCase& k : kinds) {
            SCOPED_TRACE(testing::Message() << s.component << " / " << k.exception);
            ProfileFolder profile;
            FaultyEffect fx;
            const std::string from = localNow();
            for (int round = 0; round < 2; ++round) {
                arm(s.site, k.kind);
                callAndExpectNeutral(fx, s.site);
                Injection::get().resetShield(fx.effect);
            }
            const std::string to = localNow();
            const std::vector<std::string> log = records(profile);
            ASSERT_EQ(log.size(), 2u);
            for (const std::string& record : log) {
                expectRecord(record, s.component, k.exception, from, to);
            }
            char name[64] = {};
            EXPECT_EQ(fx.effect->dispatcher(fx.effect, vst2::effGetEffectName, 0, 0, name, 0.0f), 1);
            EXPECT_STREQ(name, "VevovuZezarod");
        }
    }
}

// After a fault in processBlock every block passes through unprocessed until the reset;
// then the engine processes again. Faults elsewhere leave audio processed.
TEST(HostShield, TrippedShieldPassesAudioThroughUntilReset) {
    ProfileFolder profile;
    FaultyEffect fx;
    Block block;
    block.run(fx.effect);
    ASSERT_FALSE(block.passedThrough()) << "the engine changes the signal";

    arm(FaultSite::getParameter, FaultKind::cppException);
    EXPECT_EQ(fx.effect->getParameter(fx.effect, dryWetIndex), 0.0f);
    block.run(fx.effect);
    EXPECT_FALSE(block.passedThrough()) << "a getParameter fault leaves audio processed";

    arm(FaultSite::processBlock, FaultKind::cppException);
    block.run(fx.effect);
    EXPECT_TRUE(fx.tripped());
    for (int i = 0; i < 3; ++i) {
        Block later;
        later.run(fx.effect);
        EXPECT_TRUE(later.passedThrough()) << "block " << i << " after the trip";
    }
    Injection::get().resetShield(fx.effect);
    EXPECT_FALSE(fx.tripped());
    Block after;
    after.run(fx.effect);
    EXPECT_FALSE(after.passedThrough()) << "processing again after the reset";
    EXPECT_EQ(records(profile).size(), 2u);
}

// No application-data folder, or one that is a file: the shield still trips and audio still
// passes through, but no file appears.
TEST(HostShield, TripsQuietlyWithoutAWritableLogFolder) {
    for (const bool unset : {true, false}) {
        SCOPED_TRACE(unset ? "unset" : "a file");
        ProfileFolder profile;
        const std::filesystem::path notAFolder = profile.root / "file";
        ASSERT_TRUE(writeWholeFile(notAFolder, "x"));
        ProfileFolder::pointAt(unset ? nullptr : notAFolder.string().c_str());
        FaultyEffect fx;
        arm(FaultSite::processBlock, FaultKind::cppException);
        Block block;
        block.run(fx.effect);
        EXPECT_TRUE(block.passedThrough());
        EXPECT_TRUE(fx.tripped());
        arm(FaultSite::dispatcher, FaultKind::cppException);
        EXPECT_EQ(fx.effect->dispatcher(fx.effect, vst2::effGetVendorString, 0, 0, nullptr, 0.0f), 0);
        EXPECT_FALSE(std::filesystem::exists(logFile(profile)));
        EXPECT_FALSE(std::filesystem::exists(profile.root / "VeloraAudio"));
    }
}

// Two threads fault while the writer is busy: both recover with their neutral results, and
// the second one's record is skipped rather than waited for.
TEST(HostShield, SimultaneousFaultsBothRecoverAndWriteOneRecord) {
    ProfileFolder profile;
    FaultyEffect fx;
    Injection::get().holdLog(2);
    arm(FaultSite::dispatcher, FaultKind::cppException);
    arm(FaultSite::processBlock, FaultKind::cppException);
    std::intptr_t dispatched = -1;
    Block block;
    std::thread ui([&] {
        char vendor[64] = {};
        dispatched = fx.effect->dispatcher(fx.effect, vst2::effGetVendorString, 0, 0, vendor, 0.0f);
    });
    std::thread audio([&] { block.run(fx.effect); });
    ui.join();
    audio.join();
    EXPECT_EQ(dispatched, 0);
    EXPECT_TRUE(block.passedThrough());
    EXPECT_TRUE(fx.tripped());
    EXPECT_EQ(records(profile).size(), 1u);
}

// Records of two instances land in one log, each naming its own component.
TEST(HostShield, TwoInstancesWriteToOneLog) {
    ProfileFolder profile;
    FaultyEffect first, second;
    arm(FaultSite::dispatcher, FaultKind::cppException);
    EXPECT_EQ(first.effect->dispatcher(first.effect, vst2::effGetVendorString, 0, 0, nullptr, 0.0f), 0);
    arm(FaultSite::getParameter, FaultKind::cppException);
    EXPECT_EQ(second.effect->getParameter(second.effect, dryWetIndex), 0.0f);
    const std::vector<std::string> log = records(profile);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("  Component: PluginDispatcher\n"), std::string::npos);
    EXPECT_NE(log[1].find("  Component: PluginGetParameter\n"), std::string::npos);
    EXPECT_FALSE(first.tripped());
    EXPECT_FALSE(second.tripped());
}

// A host that handles its own exceptions inside its callback keeps doing so: the shield
// around the plug-in's entry point neither sees nor logs them.
std::intptr_t selfHandlingHost(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
    if (opcode == vst2::audioMasterAutomate) {
        try {
            throw 42;
        } catch (int) {
        }
#ifdef _WIN32
        // A hardware fault caught by the host's own frame-based handler.
        const FaultReporter quiet = [](const char*, const FaultRecord&) {};
        auto fault = [] {
            int* volatile nowhere = nullptr;
            *nowhere = 1;
        };
        if (runGuarded("Host", quiet, fault)) {
            return 0;
        }
#endif
        return 1;
    }
    return 0;
}

TEST(HostShield, HostHandlesItsOwnExceptionsInsideCallbacks) {
    ProfileFolder profile;
    FaultyEffect fx(selfHandlingHost);
    arm(FaultSite::dispatcher, FaultKind::hostHandledException);
    char vendor[64] = {};
    EXPECT_EQ(fx.effect->dispatcher(fx.effect, vst2::effGetVendorString, 0, 0, vendor, 0.0f), 1);
    EXPECT_STREQ(vendor, "Velora Audio");
    arm(FaultSite::processBlock, FaultKind::hostHandledException);
    Block block;
    block.run(fx.effect);
    EXPECT_FALSE(fx.tripped());
    EXPECT_FALSE(std::filesystem::exists(logFile(profile)));
}

#ifdef _WIN32
// A stack overflow on another thread (the host's audio thread), twice: the guard page is
// back after the first, so the second overflows as cleanly.
TEST(HostShield, AudioThreadOverflowsItsStackTwice) {
    ProfileFolder profile;
    FaultyEffect fx;
    bool passed[2] = {false, false};
    std::thread audio([&] {
        for (bool& p : passed) {
            arm(FaultSite::processBlock, FaultKind::stackOverflow);
            Block block;
            block.run(fx.effect);
            p = block.passedThrough();
            Injection::get().resetShield(fx.effect);
        }
    });
    audio.join();
    EXPECT_TRUE(passed[0]);
    EXPECT_TRUE(passed[1]);
    const std::vector<std::string> log = records(profile);
    ASSERT_EQ(log.size(), 2u);
    for (const std::string& record : log) {
        EXPECT_NE(record.find("  Exception: 0xC00000FD (STACK_OVERFLOW)\n"), std::string::npos) << record;
        EXPECT_EQ(record.find("  Thread ID: " + std::to_string(currentThreadId()) + " "), std::string::npos)
            << "written on the audio thread";
    }
}

// The host's own buffers fault: an unreadable input, an output on a guard page. The record
// names the fault, the shield trips, and the block's outputs get what can still be given:
// silence when the input cannot be read, the input once the guard page has fired.
TEST(HostShield, FaultOnAHostBufferTripsTheShield) {
    struct Case {
        DWORD protection;
        bool onInput;
        const char* exception;
        bool passesThrough;
    };
    const Case cases[] = {
        {PAGE_NOACCESS, true, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)", false},
        {PAGE_READWRITE | PAGE_GUARD, false, "UNKNOWN_EXCEPTION", true},   // 0x80000001, a guard page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exception);
        ProfileFolder profile;
        FaultyEffect fx;
        Block block;
        auto* page = static_cast<float*>(VirtualAlloc(nullptr, frames * sizeof(float), MEM_COMMIT | MEM_RESERVE,
                                                      PAGE_READWRITE));
        ASSERT_NE(page, nullptr);
        std::copy(block.inL.begin(), block.inL.end(), page);
        DWORD old = 0;
        ASSERT_TRUE(VirtualProtect(page, frames * sizeof(float), c.protection, &old));
        float* inputs[2] = {c.onInput ? page : block.inL.data(), block.inR.data()};
        float* outputs[2] = {c.onInput ? block.outL.data() : page, block.outR.data()};
        const std::string from = localNow();
        fx.effect->processReplacing(fx.effect, inputs, outputs, frames);
        const std::string to = localNow();
        EXPECT_TRUE(fx.tripped());
        const std::vector<std::string> log = records(profile);
        ASSERT_EQ(log.size(), 1u);
        expectRecord(log[0], "PluginProcessReplacing", c.exception, from, to);
        if (c.passesThrough) {
            EXPECT_TRUE(std::equal(block.inL.begin(), block.inL.end(), page));
            EXPECT_EQ(block.outR, block.inR);
        } else {
            EXPECT_EQ(block.outL, std::vector<float>(frames, 0.0f));
            EXPECT_EQ(block.outR, std::vector<float>(frames, 0.0f));
        }
        VirtualFree(page, 0, MEM_RELEASE);
    }
}
#endif

}  // namespace
