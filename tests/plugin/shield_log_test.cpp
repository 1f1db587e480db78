// The shield log writer on its own, with fault records made up by the test: the exception
// names, the fallbacks for a missing component or record, and the record's exact form.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_io.h"
#include "plugin/host_shield.h"
#include "profile_folder.h"

namespace {

std::string logText(const testhost::ProfileFolder& profile) {
    std::string text =
        readWholeFile(profile.root / "VeloraAudio" / "CrashReports" / "host_shield_log.txt").value_or("");
    std::erase(text, '\r');
    return text;
}

TEST(ShieldLog, NamesExceptionCodes) {
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {0x80000002, "0x80000002 (DATATYPE_MISALIGNMENT)"}, {0xC0000005, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
        {0xC000001D, "0xC000001D (ILLEGAL_INSTRUCTION)"},   {0xC0000094, "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
        {0xC0000096, "0xC0000096 (PRIV_INSTRUCTION)"},      {0xC00000FD, "0xC00000FD (STACK_OVERFLOW)"},
        {0xE06D7363, "0xE06D7363 (CPP_EXCEPTION)"},         {0xC0000409, "UNKNOWN_EXCEPTION"},
        {0x80000001, "UNKNOWN_EXCEPTION"},                  {0, "UNKNOWN_EXCEPTION"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(shieldExceptionName(c.code), c.text) << std::hex << c.code;
    }
}

TEST(ShieldLog, WritesTheRecordExactlyAndSkipsWithoutOne) {
    testhost::ProfileFolder profile;
    writeShieldLog("PluginDispatcher", nullptr);   // no record: nothing, not even the folders
    EXPECT_FALSE(std::filesystem::exists(profile.root / "VeloraAudio"));

    const FaultRecord fault{0xC0000005, 0x00007FF6ABCD0123ull, 4242};
    writeShieldLog(nullptr, &fault);
    const std::string text = logText(profile);
    ASSERT_GT(text.size(), 22u);
    EXPECT_EQ(text.substr(21),   // after "[YYYY-MM-DD HH:MM:SS]"
              " [VELORA HOST SHIELD ACTIVE]\n"
              "  Plugin:    VevovuZezarod\n"
              "  Component: Unknown\n"
              "  Exception: 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)\n"
              "  Address:   0x00007FF6ABCD0123\n"
              "  Thread ID: 4242 (0x1092)\n"
              "  Action:    DAW SHIELDED. Auto-bypassed cleanly without host crash.\n\n");
}

}  // namespace
