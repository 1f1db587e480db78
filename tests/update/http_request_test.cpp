// What the two kinds of request ask of the HTTP client, and when a download counts.
#include <gtest/gtest.h>

#include <cstdint>

#include "update/http_request.h"

namespace {

TEST(HttpRequest, TextAndFileRequestsWaitAndCacheDifferently) {
    const HttpRequestPlan text = httpRequestPlan(HttpPurpose::text, "https://host/x");
    EXPECT_EQ(text.timeouts.resolveMs, 2000);
    EXPECT_EQ(text.timeouts.connectMs, 2000);
    EXPECT_EQ(text.timeouts.sendMs, 2000);
    EXPECT_EQ(text.timeouts.receiveMs, 2000);
    EXPECT_TRUE(text.bypassCaches);
    EXPECT_TRUE(text.secure);
    EXPECT_EQ(text.readChunkBytes, 4096);
    // Four phases of 2000 ms each make 8000.
    EXPECT_EQ(text.deadlineMs, 8000);            // the phases added up
    EXPECT_EQ(text.maxBodyBytes, 99999u);        // as much as the developer's manifest may hold

    const HttpRequestPlan file = httpRequestPlan(HttpPurpose::file, "http://host/x");
    EXPECT_EQ(file.timeouts.resolveMs, 4000);
    EXPECT_EQ(file.timeouts.connectMs, 4000);
    EXPECT_EQ(file.timeouts.sendMs, 10000);
    EXPECT_EQ(file.timeouts.receiveMs, 10000);
    EXPECT_FALSE(file.bypassCaches);
    EXPECT_FALSE(file.secure);
    EXPECT_EQ(file.readChunkBytes, 65536);
    // 4000 + 4000 + 10000 + 10000 = 28000 ms, so two attempts take at most 56 seconds.
    EXPECT_EQ(file.deadlineMs, 28000);           // two attempts stay within about a minute
    EXPECT_EQ(file.maxBodyBytes, 64ull << 20);

    // The scheme is matched without regard to case and must be the start of the address: "https"
    // as a host name does not make a request secure, nor does "https:" without its slashes.
    EXPECT_TRUE(httpRequestPlan(HttpPurpose::file, "HTTPS://host/x").secure);
    EXPECT_FALSE(httpRequestPlan(HttpPurpose::text, "http://https/").secure);
    EXPECT_FALSE(httpRequestPlan(HttpPurpose::text, "https:").secure);
}

TEST(HttpRequest, OnlyACompleteDownloadOfMoreThan1024BytesCounts) {
    struct Case {
        std::uint64_t written;
        // -1 stands for a length the server did not announce; the size limit and the read result
        // then decide alone.
        std::int64_t announced;
        bool readFailed;
        bool counts;
    };
    // 1024 bytes fail and 1025 pass, with or without an announced length. A full 5000 of 5000
    // still fails when the read reported an error.
    const Case cases[] = {
        {1024, -1, false, false}, {1025, -1, false, true}, {1024, 1024, false, false},
        {1025, 1025, false, true}, {2000, 5000, false, false},   // the body stopped early
        {5000, 5000, true, false}, {0, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << " of " << c.announced << " failed " << c.readFailed);
        EXPECT_EQ(downloadIsComplete(c.written, c.announced, c.readFailed), c.counts);
    }
}

TEST(HttpRequest, AnnouncedLengthsAreReadAsPlainNumbers) {
    struct Case {
        const char* text;
        std::int64_t want;
    };
    // 2147483648 is one more than a signed 32-bit integer holds, so it shows the length is kept in
    // 64 bits. Surrounding blanks are accepted, but a sign, a trailing letter or an inner blank
    // makes the whole text unreadable and gives -1, the same value as no announcement.
    const Case cases[] = {
        {"5000", 5000}, {" 2147483648 ", 2147483648}, {"0", 0},
        {"99999999999999999999999", INT64_MAX},   // above any cap, never wrapped to a small one
        {"", -1}, {"-1", -1}, {"12x", -1}, {"0x10", -1}, {"1 2", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(announcedLength(c.text), c.want);
    }
}

}  // namespace
