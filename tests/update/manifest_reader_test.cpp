// The tolerant manifest extractor, the build and version readers and the release decision.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "update/manifest_reader.h"

namespace {

// Pins down a text search rather than a JSON parse: the value runs from after the colon to the
// first character that ends it, and a failed search gives an empty string, which cannot be told
// from a value that is empty.
TEST(ManifestReader, ExtractsValuesAsTheSuiteWritesThem) {
    struct Case {
        const char* text;
        std::size_t start;
        const char* key;
        const char* want;
    };
    // In the last row, offset 10 falls inside the first "version" key, after its opening quote, so
    // the search passes over it and finds the one in "b", giving "2". The rows with no closing
    // character show that a truncated manifest yields nothing rather than a partial value.
    const Case cases[] = {
        {R"({"a": {"version": "3.2.0", "build": 20270101}})", 0, "version", "3.2.0"},
        {R"({"a": {"version": "3.2.0", "build": 20270101}})", 0, "build", "20270101"},
        {R"({"build": 7 , "x": 1})", 0, "build", "7 "},            // blanks before the comma stay
        {R"({"version": 3.2.0, "build": 1})", 0, "version", "3.2.0"},   // unquoted
        {R"({"notes": "Faster, smaller"})", 0, "notes", "Faster"},      // a comma ends a string
        {R"({"notes": "line\nnext"})", 0, "notes", "line\\nnext"},      // escapes stay two bytes
        {"{\"version\":\r\n  \"1.0\"\r\n}", 0, "version", "1.0"},
        {R"({"version": "1.0"})", 0, "build", ""},                       // no key
        {R"({"version" "1.0"})", 0, "version", ""},                      // no colon
        {R"({"version": ")", 0, "version", ""},                          // nothing after it
        {R"({"version": "1.0)", 0, "version", ""},                       // no end before the text ends
        {R"({"version": ""})", 0, "version", ""},
        {R"({"version": "1.0"})", 30, "version", ""},                    // start past the end
        {R"({"a": {"version": "1"}, "b": {"version": "2"}})", 10, "version", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.key);
        EXPECT_EQ(extractJsonValue(c.text, c.start, c.key), c.want);
    }
}

TEST(ManifestReader, FindsTheProductAndTakesMissingMembersFromLaterText) {
    const std::string manifest = R"({
  "OtherPlugin": {"version": "9.9.9", "build": 20990101, "notes": "not ours"},
  "VevovuZezarod": {"version": "v3.2.0", "build": "20270101", "notes": "Wider, faster"},
  "Last": {"notes": "tail"}
})";
    // The other product comes first with a higher version and build, so a search that began at the
    // start of the text would return 9.9.9. The build is read the same whether quoted or bare, and
    // the notes stop at their comma.
    const ManifestEntry entry = parseManifestEntry(manifest, "VevovuZezarod");
    EXPECT_TRUE(entry.found);
    EXPECT_EQ(entry.version, "v3.2.0");
    EXPECT_EQ(entry.build, 20270101u);
    EXPECT_EQ(entry.notes, "Wider");

    // The key search is not bounded to the product's object.
    const ManifestEntry loose = parseManifestEntry(R"({"VevovuZezarod": {"version": "3.1.0"}, "X": {"build": 5}})",
                                                   "VevovuZezarod");
    // The product has no build of its own, so the search runs on into "X" and takes its 5. Notes
    // appear nowhere in the text and stay empty.
    EXPECT_TRUE(loose.found);
    EXPECT_EQ(loose.build, 5u);
    EXPECT_EQ(loose.notes, "");

    // The name has to match up to its closing quote; a longer name that merely begins with it is
    // another product.
    EXPECT_FALSE(parseManifestEntry(R"({"VevovuZezarodX": {"build": 1}})", "VevovuZezarod").found);
    EXPECT_FALSE(parseManifestEntry("", "VevovuZezarod").found);
}

TEST(ManifestReader, ReadsBuildNumbersAsStrtoulInThirtyTwoBits) {
    struct Case {
        const char* text;
        std::uint32_t want;
    };
    // A minus sign negates within 32 bits, so "-1" becomes 4294967296 - 1 = 4294967295 and "-2"
    // one less. A magnitude too large for 32 bits gives 4294967295 whatever its sign. Reading
    // stops at the first character that is not a digit, so "2026x1216" gives 2026, and a blank
    // between sign and digits leaves no number at all.
    const Case cases[] = {
        {"", 0},
        {"20261216", 20261216},
        {"  \t20261216 ", 20261216},
        {"+12", 12},
        {"-1", 4294967295u},
        {"-2", 4294967294u},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},   // saturates
        {"99999999999999999999", 4294967295u},
        {"-99999999999", 4294967295u},  // saturation comes before the sign
        {"2026x1216", 2026},
        {"build", 0},
        {"- 5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseBuildNumber(c.text), c.want);
    }
}

// Only a plain number that fits may decide: a broken mirror's "-1" (read as 4294967295), a
// saturated or a non-numeric build never makes a release newer; the version still may.
TEST(ManifestReader, BrokenBuildsAndVersionsAreNeverNewer) {
    struct Case {
        const char* members;
        bool newer;
    };
    // "-1", 4294967296 and the plain 4294967295 all read as the same 32-bit number, yet only the
    // last may count, so the number alone cannot settle it. In the version rows, 4294967296 is
    // 2^32 and must not pass for a large major part, while 2147483647, the largest signed 32-bit
    // value, still compares as newer.
    const Case cases[] = {
        {R"("version": "3.1.0", "build": -1)", false},
        {R"("version": "3.1.0", "build": "-1")", false},
        {R"("version": "3.1.0", "build": 4294967296)", false},
        {R"("version": "3.1.0", "build": 99999999999999999999)", false},
        {R"("version": "3.1.0", "build": "2099x0101")", false},
        {R"("version": "3.1.0", "build": 2.0271e7)", false},
        {R"("version": "3.1.0", "build": 4294967295)", true},    // the largest plain build
        {R"("version": "3.1.0", "build": +20270101 )", true},
        {R"("version": "3.2.0", "build": -1)", true},             // the version still decides
        {R"("version": "4294967296.0.0", "build": 20261216)", false},
        {R"("version": "3.99999999999.0", "build": 20261216)", false},
        {R"("version": "-4.0.0", "build": 20261216)", false},
        {R"("version": "2147483647.0.0", "build": 20261216)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        const ManifestEntry entry = parseManifestEntry(std::string(R"({"VevovuZezarod": {)") + c.members + "}}",
                                                       "VevovuZezarod");
        ASSERT_TRUE(entry.found);
        // The build passes through comparableBuild first; handing over entry.build directly would
        // let "-1" win as 4294967295 against 20261216.
        EXPECT_EQ(isNewerRelease(comparableBuild(entry), entry.version, 20261216, "3.1.0"), c.newer);
    }
    // The filtering belongs to the comparison alone: the parsed entry keeps the wrapped value.
    EXPECT_EQ(parseManifestEntry(R"({"VevovuZezarod": {"build": -1}})", "VevovuZezarod").build, 4294967295u)
        << "still read as the suite's other readers read it";
}

TEST(ManifestReader, ReadsUpToThreeVersionParts) {
    struct Case {
        const char* text;
        std::array<std::int32_t, 3> want;
    };
    // A leading v or V, with a blank after it, is skipped, but any other letter in front gives all
    // zeros. Missing parts count as 0, and an empty part does not end the reading: "3..4" still
    // puts 4 in third place. Text after the third part is ignored.
    const Case cases[] = {
        {"3.1.0", {3, 1, 0}},
        {"v3.2", {3, 2, 0}},
        {"V 3.2.1", {3, 2, 1}},
        {"3.1.0-beta", {3, 1, 0}},
        {"3.1.0.9", {3, 1, 0}},
        {"x3.1.0", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"3..4", {3, 0, 4}},
        {"3.", {3, 0, 0}},
        {"10.20.30", {10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseVersionTriple(c.text), c.want);
    }
}

TEST(ManifestReader, BuildDecidesFirstThenTheVersion) {
    struct Case {
        std::uint32_t latestBuild;
        const char* latestVersion;
        bool newer;
    };
    // The installed release is build 20261216, version 3.1.0. A higher build wins even with the
    // older version 3.0.0; with an equal or lower build, the version must be strictly higher. An
    // empty version reads as 0.0.0 and so never wins by itself.
    const Case cases[] = {
        {20270101, "3.0.0", true},    // the build decides first
        {20261216, "v3.1.0", false},
        {20261216, "3.1.1", true},
        {0, "3.1.0", false},
        {20261215, "3.2.0", true},    // a lower build alone never settles it
        {20261215, "3.0.9", false},
        {20261216, "2.9.9", false},
        {20261216, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.latestBuild << " " << c.latestVersion);
        EXPECT_EQ(isNewerRelease(c.latestBuild, c.latestVersion, 20261216, "3.1.0"), c.newer);
    }
}

}  // namespace
