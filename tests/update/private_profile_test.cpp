// Reading settings.ini: the system's profile reader on Windows, ours elsewhere; both must
// answer this table alike, so the Linux build reads the suite's file as Windows does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "profile_folder.h"
#include "platform/private_profile.h"
#include "platform/system_paths.h"
#include "update_test_files.h"

namespace {

TEST(PrivateProfile, TheSystemReaderAndOursAgree) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        // The size counts the terminating zero, as the system call's buffer does: 8 bytes leave
        // room for 7 of the ten letters in "abcdefghij".
        int bufferBytes;
        const char* want;
    };
    // Section and key names match without regard to case, and blanks around names and values are
    // dropped. Quotes go only as a matching pair, so a lone opening quote stays in the value. The
    // first of two equal keys wins, the first equals sign splits the line, and a key under another
    // section is not found.
    const Case cases[] = {
        {"[Updates]\r\nVstDir=C:\\Plugins\r\n", "Updates", "VstDir", 260, "C:\\Plugins"},
        {"[updates]\nvstdir = spaced value  \n", "Updates", "VstDir", 260, "spaced value"},
        {"  [Updates]\n  TunnelUrl=http://m/x/\n", "UPDATES", "tunnelurl", 512, "http://m/x/"},
        {"[Updates]\nKey=\"quoted\"\n", "Updates", "Key", 64, "quoted"},
        {"[Updates]\nKey='single'\n", "Updates", "Key", 64, "single"},
        {"[Updates]\nKey=\"half\n", "Updates", "Key", 64, "\"half"},
        {"[Updates]\nKey=a\tb\n", "Updates", "Key", 64, "a\tb"},
        {"[Updates]\nKey=\n", "Updates", "Key", 64, ""},
        {"[Updates]\nOther=1\n", "Updates", "Key", 64, ""},
        {"[Feedback]\nKey=1\n[Updates]\n", "Updates", "Key", 64, ""},
        {"[Updates]\nKey=abcdefghij\n", "Updates", "Key", 8, "abcdefg"},   // buffer less one
        {"[Updates]\nKey=first\nKey=second\n", "Updates", "Key", 64, "first"},
        {"[Updates]\nKey=a=b\n", "Updates", "Key", 64, "a=b"},
        {"[Feedback]\nRelayUrl=http://relay/x\n[Updates]\nKey=2", "Feedback", "RelayUrl", 512,
         "http://relay/x"},
    };
    testhost::ProfileFolder profile;
    const std::filesystem::path file = profile.root / "settings.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.section << " / " << c.key);
        updatetest::writeBytes(file, c.text);
        // One reader opens the file and the other takes the same text from memory, so both are
        // held to one expected value.
        EXPECT_EQ(readProfileString(file.string(), c.section, c.key, c.bufferBytes), c.want);
        EXPECT_EQ(privateProfileValue(c.text, c.section, c.key, c.bufferBytes), c.want);
    }
    // A file that does not exist reads like a missing key: an empty string.
    EXPECT_EQ(readProfileString((profile.root / "missing.ini").string(), "Updates", "Key", 64), "");
}

}  // namespace
