// What the two kinds of request ask of the HTTP client, and when a download counts.
#include <gtest/gtest.h>

#include "update/http_request.h"

namespace {

// The purpose picks the timeouts, the cache rule and the chunk size, while the scheme of the URL
// alone picks secure. The text plan is tried with https and the file plan with http, and the extra
// URLs below swap the pairing to show the two are independent.
TEST(HttpRequest, TextAndFileRequestsWaitAndCacheDifferently) {
    const HttpRequestPlan text = httpRequestPlan(HttpPurpose::text, "https://host/x");
    EXPECT_EQ(text.timeouts.resolveMs, 2000);
    EXPECT_EQ(text.timeouts.connectMs, 2000);
    EXPECT_EQ(text.timeouts.sendMs, 2000);
    EXPECT_EQ(text.timeouts.receiveMs, 2000);
    EXPECT_TRUE(text.bypassCaches);
    EXPECT_TRUE(text.secure);
    EXPECT_EQ(text.readChunkBytes, 4096);

    const HttpRequestPlan file = httpRequestPlan(HttpPurpose::file, "http://host/x");
    EXPECT_EQ(file.timeouts.resolveMs, 4000);
    EXPECT_EQ(file.timeouts.connectMs, 4000);
    EXPECT_EQ(file.timeouts.sendMs, 10000);
    EXPECT_EQ(file.timeouts.receiveMs, 10000);
    EXPECT_FALSE(file.bypassCaches);
    EXPECT_FALSE(file.secure);
    EXPECT_EQ(file.readChunkBytes, 65536);

    // The scheme is matched without regard to case, only at the start of the URL, and with both
    // slashes: "https" as a host name or a bare "https:" does not count.
    EXPECT_TRUE(httpRequestPlan(HttpPurpose::file, "HTTPS://host/x").secure);
    EXPECT_FALSE(httpRequestPlan(HttpPurpose::text, "http://https/").secure);
    EXPECT_FALSE(httpRequestPlan(HttpPurpose::text, "https:").secure);
}

TEST(HttpRequest, OnlyACompleteDownloadOfMoreThan1024BytesCounts) {
    struct Case {
        std::uint64_t written;
        std::int64_t announced;
        bool readFailed;
        bool counts;
    };
    // An announced length of -1 sets no length to match, so 1025 bytes pass. With a length, 1024
    // of 1024 still fails on size, and 5000 of 5000 fails because the read failed.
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

}  // namespace
