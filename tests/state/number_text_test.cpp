// The locale-independent number conversions of the state text read and write exactly what
// the C library's conversions give in the "C" locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>

#include "state/number_text.h"

namespace {

TEST(NumberText, ReadsDecimalsAsTheCLibraryDoes) {
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const char* const texts[] = {
        "0.5",   " 0.25,",  "+1",      "-2.5e-3", "abc",   "",        ",0.5",  "1e999", "-1e999",
        "1e-400", "nan",    "inf",     "-inf",    ".5",    "5.",      "1,5",   "  \t3", "--1",
        "+-1",   "0.123456789", "1e",  "1e+",     "7e-1x", "\n0.75",  "-0",    "00012.5",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        const double want = std::strtod(text, nullptr);
        const double got = readDecimal(text, std::strlen(text));
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got));
        } else {
            EXPECT_EQ(got, want);   // (the sign of a zero may differ between C libraries; it loads 0)
        }
    }
    // The one deliberate difference: hexadecimal forms are not numbers in a state text.
    EXPECT_EQ(readDecimal("0x10", 4), 0.0);
    // The length bounds the read, with or without a terminator.
    EXPECT_EQ(readDecimal("0.5999", 3), 0.5);
}

TEST(NumberText, WritesWhatPrintfWritesInTheCLocale) {
    std::string fixed, general;
    char want[64];
    const float edges[] = {0.0f, 1.0f, 0.0555556f, 0.2857143f, 5e-7f, 0.9999995f};
    std::uint32_t seed = 1;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        float v = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);   // 0..1, as the state holds
        if (i < 6) {
            v = edges[i];
        }
        fixed.clear();
        appendFixed6(fixed, v);
        std::snprintf(want, sizeof want, "%.6f", static_cast<double>(v));
        ASSERT_EQ(fixed, want) << v;
        general.clear();
        appendGeneral6(general, static_cast<double>(v) * 48000.0);
        std::snprintf(want, sizeof want, "%g", static_cast<double>(v) * 48000.0);
        ASSERT_EQ(general, want) << v;
    }
}

}  // namespace
