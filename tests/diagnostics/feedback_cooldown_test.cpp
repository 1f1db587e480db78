// The 12-hour limit on relay notices and its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "diagnostics/feedback_cooldown.h"
#include "capture_fixture.h"
#include "platform/file_io.h"
#include "profile_folder.h"

namespace {

constexpr std::int64_t now = 1'800'000'000;   // a fixed clock, seconds since 1970

TEST(FeedbackCooldown, FileContentsDecideAndAnAllowedSendRestartsThePeriod) {
    // The field remaining is compared only in refused cases; an allowed check must leave the
    // caller's variable alone.
    struct Case {
        const char* name;
        std::optional<std::string> file;   // nothing: no file
        bool allowed;
        std::int64_t remaining;
    };
    // The wait is 43200 seconds less the time since the stored send: 11 h 59 min is 43140 seconds,
    // so 60 remain. The limit itself already counts as over, and a stored time in the future or
    // one that is no positive number does not block a send.
    const Case cases[] = {
        {"no file", std::nullopt, true, 0},
        {"zero", "0\n", true, 0},
        {"negative", "-1800000000\n", true, 0},
        {"text", "yesterday\n", true, 0},
        {"empty", "", true, 0},
        {"11 h 59 min ago", std::to_string(now - (11 * 3600 + 59 * 60)) + "\n", false, 60},
        {"one second ago", std::to_string(now - 1) + "\n", false, 43199},
        {"just now", std::to_string(now) + "\n", false, 43200},
        {"exactly 12 h ago", std::to_string(now - 43200) + "\n", true, 0},
        {"clock went back", std::to_string(now + 5) + "\n", true, 0},
        {"no line feed", std::to_string(now - 100), false, 43100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a time recorded by one case cannot decide the next.
        testhost::ProfileFolder profile;
        const std::filesystem::path file = profile.root / "VeloraAudio" / "feedback_cooldown.dat";
        // No file and an empty file are different cases: the first leaves even the folder missing.
        if (c.file) {
            std::filesystem::create_directories(file.parent_path());
            ASSERT_TRUE(writeWholeFile(file, *c.file));
        }
        EXPECT_EQ(feedbackCooldownPath(), file);
        // A value that no remaining time can have, which shows whether the check wrote to it.
        std::int64_t remaining = -7;
        EXPECT_EQ(checkFeedbackCooldown(remaining, now), c.allowed);
        const auto after = readWholeFile(file);
        // Holds for the case without a file too, so an allowed check has to create the folder and
        // the file itself.
        ASSERT_TRUE(after.has_value());
        if (c.allowed) {
            EXPECT_EQ(remaining, -7);   // untouched
            EXPECT_EQ(*after, std::to_string(now) + feedbacktest::lineEnd);
        } else {
            EXPECT_EQ(remaining, c.remaining);
            EXPECT_EQ(*after, *c.file);   // a refused send leaves the period as it was
        }
    }
}

TEST(FeedbackCooldown, SecondCaptureInsideThePeriodIsRefusedThenAllowedAt12Hours) {
    testhost::ProfileFolder profile;
    std::int64_t remaining = 0;
    EXPECT_TRUE(checkFeedbackCooldown(remaining, now));
    EXPECT_FALSE(checkFeedbackCooldown(remaining, now + 1));
    EXPECT_EQ(remaining, 43199);
    // The refused call one second in did not restart the period: it still counts from the first
    // call, and 43200 - 43199 leaves 1.
    EXPECT_FALSE(checkFeedbackCooldown(remaining, now + 43199));
    EXPECT_EQ(remaining, 1);
    EXPECT_TRUE(checkFeedbackCooldown(remaining, now + 43200));
    // The allowed call just before stored now + 43200, so one second later nearly the whole period
    // remains again.
    EXPECT_FALSE(checkFeedbackCooldown(remaining, now + 43201));
    EXPECT_EQ(remaining, 43199);
}

TEST(FeedbackCooldown, WithoutAProfileFolderASendIsAllowedAndNothingWritten) {
    testhost::ProfileFolder profile;
    // The folder is made first and then withdrawn, so its root still exists and can be checked for
    // stray files.
    testhost::ProfileFolder::pointAt(nullptr);
    std::int64_t remaining = 0;
    EXPECT_TRUE(checkFeedbackCooldown(remaining, now));
    // Asked again at the same time: had the first call been recorded somewhere, this one would be
    // refused.
    EXPECT_TRUE(checkFeedbackCooldown(remaining, now));
    EXPECT_TRUE(std::filesystem::is_empty(profile.root));
}

}  // namespace
