// The value every set path stores is the one the state text gives back for it, so a saved
// state always reloads to the live values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "state/number_text.h"
#include "state/state_text.h"

namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(StateText, RecalledValueIsWhatASavedTextReadsBackAs) {
    const float edges[] = {0.0f, -0.0f, 1.0f, -0.2f, 1.7f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 0.0555556f, 0.2857143f,
                           5e-7f, 4.9999997e-7f, 0.9999995f, 0.99999994f, 1e-40f, 0.0000015f};
    std::uint32_t seed = 7;
    for (int n = 0; n < 20000; ++n) {
        seed = seed * 1664525u + 1013904223u;
        float v = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);
        if (n < static_cast<int>(std::size(edges))) {
            v = edges[n];
        }
        SCOPED_TRACE(testing::Message() << v);
        float values[parameterCount] = {};
        values[n % parameterCount] = clampNormalised(v);
        const std::string text = buildStateText(3, values);
        const std::optional<StoredState> read = readStateText(text.data(), text.size());
        ASSERT_TRUE(read && read->values[n % parameterCount]);
        const float recalled = recalledValue(v);
        ASSERT_EQ(bits(*read->values[n % parameterCount]), bits(recalled));
        // Saved again, the recalled value writes the same text.
        values[n % parameterCount] = recalled;
        ASSERT_EQ(buildStateText(3, values), text);
    }
}

// Each of the million and one texts a value can have is the text of exactly one recalled
// value, which recalls to itself: taking a value twice changes nothing.
TEST(StateText, EverySixDecimalTextRecallsToItself) {
    char text[16];
    std::string written;
    for (int k = 0; k <= 1000000; ++k) {
        std::snprintf(text, sizeof text, "%d.%06d", k / 1000000, k % 1000000);
        const float v = static_cast<float>(std::strtod(text, nullptr));
        const float recalled = recalledValue(v);
        ASSERT_EQ(bits(recalled), bits(v)) << text;
        written.clear();
        appendFixed6(written, recalled);
        ASSERT_EQ(written, text);
    }
}

}  // namespace
