// The escaping of JSON string values that the report and the relay notice share.
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/json_escape.h"
#include "json_reader.h"

namespace {

TEST(JsonEscape, EscapesQuotesBackslashesAndLineFeedsAndDropsTheRest) {
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        {"plain text 0-9 ~{}", "plain text 0-9 ~{}"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\log\\x", "C:\\\\log\\\\x"},
        {"a\r\nb\nc\r", "a\\nb\\nc"},
        {"col\tcol", "col  col"},
        {std::string("\x01\x1f\x7f", 3) + std::string(1, '\0') + "x", "x"},
        {"caf\xC3\xA9 \xE2\x9C\x93 end", "caf  end"},   // every byte of a non-ASCII character goes
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(jsonEscape(c.in), c.want);
    }
}

TEST(JsonEscape, AnyByteStringBecomesAValidJsonStringThatReadsBackAsItsPrintablePart) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const std::string escaped = jsonEscape(all + all);
    const auto parsed = testjson::parse("\"" + escaped + "\"");
    ASSERT_TRUE(parsed.has_value()) << escaped;
    std::string want;
    for (int round = 0; round < 2; ++round) {
        want += "  \n";   // the tab and the line feed; the carriage return is gone
        for (int b = 0x20; b <= 0x7E; ++b) {
            want.push_back(static_cast<char>(b));
        }
    }
    EXPECT_EQ(parsed->text, want);
}

}  // namespace
