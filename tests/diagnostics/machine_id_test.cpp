// The machine identifier: two 64-bit hashes of salt + GUID + serial, each finished with the
// SplitMix64 finaliser. Reference values computed apart from this code.
#include <gtest/gtest.h>

#include "diagnostics/machine_id.h"

namespace {

TEST(MachineId, HashesMatchReferenceValues) {
    // Empty input leaves the start value as it is, so this tells a wrong start value from a wrong
    // step over the bytes, which the next line checks.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);   // the published FNV-1a test vector
    EXPECT_EQ(goldenMixHash64(""), 0x9e3779b97f4a7c15ULL);
    EXPECT_EQ(goldenMixHash64("a"), 0xcd94bf3ecef65caeULL);
    // Zero stays zero, because shifts, exclusive-ors and multiplications cannot turn it into
    // anything else.
    EXPECT_EQ(splitMix64Finish(0), 0u);
    EXPECT_EQ(splitMix64Finish(0x9e3779b97f4a7c15ULL), 0xe220a8397b1dcdafULL);   // SplitMix64's first output
    EXPECT_EQ(splitMix64Finish(1), 0x5692161d100b05e5ULL);
}

TEST(MachineId, SourceTextAndIdentifierFromGuidAndSerial) {
    const std::string guid = "4b7c2a9e-1f3d-4e5a-9b8c-0d1e2f3a4b5c";
    // An empty id means that only the identifier's form is checked.
    struct Case {
        std::optional<std::string> guid;
        std::optional<std::uint32_t> serial;
        std::string source, id;
    };
    // The serial follows a bar as eight upper-case hex digits, so 0x1A becomes "|0000001A".
    // Without a serial the bar goes too; without a GUID it stays.
    const Case cases[] = {
        {std::nullopt, std::nullopt, machineIdSalt, "bc62f6d7f1277cf3b456217d"},
        {guid, 0x00C0FFEEu, std::string(machineIdSalt) + guid + "|00C0FFEE", "e3a0ebc5cae2e5c5e26ad74c"},
        {std::nullopt, 0x1Au, std::string(machineIdSalt) + "|0000001A", ""},
        {guid, std::nullopt, std::string(machineIdSalt) + guid, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(machineIdSource(c.guid, c.serial), c.source);
        const std::string id = machineIdFrom(c.guid, c.serial);
        // 24 hex digits are 96 bits, fewer than the 128 of two full hashes. A hash printed without
        // its leading zeros would show up here as a shorter text.
        ASSERT_EQ(id.size(), 24u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
        if (!c.id.empty()) {
            EXPECT_EQ(id, c.id);
        }
    }
    EXPECT_NE(machineIdFrom(guid, 1u), machineIdFrom(guid, 2u));
}

// The value differs between machines, so only its form and its repeatability can be checked.
TEST(MachineId, ThisMachineGivesAStableWellFormedIdentifier) {
    const std::string id = computeMachineId();
    EXPECT_EQ(id.size(), 24u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(computeMachineId(), id);
}

}  // namespace
