// The shield log writer on its own, with fault records made up by the test: the exception
// names, the fallbacks for a missing component or record, and the record's exact form.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file_io.h"
#include "shield/host_shield.h"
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

#ifndef _WIN32
TEST(ShieldLog, IgnoresARelativeConfigHome) {
    testhost::ProfileFolder profile;
    const std::filesystem::path home = profile.root / "home";
    std::filesystem::create_directories(home / ".config");
    setenv("HOME", home.c_str(), 1);
    testhost::ProfileFolder::pointAt("relative-config");
    const FaultRecord fault{0xC0000005, 1, 1};
    writeShieldLog("PluginDispatcher", &fault);
    EXPECT_TRUE(std::filesystem::exists(home / ".config" / "VeloraAudio" / "CrashReports" / "host_shield_log.txt"));
    EXPECT_FALSE(std::filesystem::exists("relative-config"));
}

// Something other than a file at the log's path (a FIFO nobody reads) takes no record and,
// above all, does not hold up the faulting thread.
TEST(ShieldLog, NeverWaitsOnAFifo) {
    testhost::ProfileFolder profile;
    const std::filesystem::path folder = profile.root / "VeloraAudio" / "CrashReports";
    std::filesystem::create_directories(folder);
    const std::filesystem::path fifo = folder / "host_shield_log.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const FaultRecord fault{0xC0000005, 1, 1};
    auto writing = std::async(std::launch::async, [&] { writeShieldLog("PluginDispatcher", &fault); });
    const bool returned = writing.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned) {
        // Let the blocked open through so the test can end.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        writing.wait();
        ::close(reader);
    }
    EXPECT_TRUE(returned) << "the log writer blocked on the FIFO";
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}
#endif

}  // namespace
