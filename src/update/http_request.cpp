#include "update/http_request.h"

#include <limits>

#include "platform/ascii_text.h"
#include "update/update_texts.h"

namespace {

bool startsWithHttps(std::string_view url) {
    constexpr std::string_view https = "https://";
    return url.size() >= https.size() && equalsIgnoringCase(url.substr(0, https.size()), https);
}

}  // namespace

HttpRequestPlan httpRequestPlan(HttpPurpose purpose, std::string_view url) {
    HttpRequestPlan plan;
    plan.secure = startsWithHttps(url);
    if (purpose == HttpPurpose::text) {
        // The check holds the editor's thread: at most 2 s in each phase, 8 s in all, and a
        // manifest no longer than the developer's may be.
        plan.timeouts = {2000, 2000, 2000, 2000};
        plan.bypassCaches = true;
        plan.readChunkBytes = 4096;
        plan.deadlineMs = 8000;
        plan.maxBodyBytes = static_cast<std::uint64_t>(developerManifestMaxBytes);
    } else {
        // The phases added up, 28 s per attempt: two attempts stay within about a minute.
        // The updater is a few megabytes; 64 MB leaves it room to grow.
        plan.timeouts = {4000, 4000, 10000, 10000};
        plan.bypassCaches = false;
        plan.readChunkBytes = 65536;
        plan.deadlineMs = 28000;
        plan.maxBodyBytes = 64ull << 20;
    }
    return plan;
}

bool downloadIsComplete(std::uint64_t bytesWritten, std::int64_t contentLength, bool readFailed) {
    if (readFailed || bytesWritten <= updaterMinimumBytes) {
        return false;
    }
    // The sign is tested before the cast, which would turn -1 into a huge unsigned length. With
    // 5000 announced, 4999 bytes fail and 5000 pass.
    return contentLength < 0 || static_cast<std::uint64_t>(contentLength) == bytesWritten;
}

std::int64_t announcedLength(std::string_view headerText) {
    std::size_t at = 0;
    while (at < headerText.size() && headerText[at] == ' ') {
        ++at;
    }
    std::size_t end = headerText.size();
    while (end > at && headerText[end - 1] == ' ') {
        --end;
    }
    if (at == end) {
        return -1;
    }
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; at < end; ++at) {
        const char c = headerText[at];
        if (c < '0' || c > '9') {
            return -1;
        }
        const int digit = c - '0';
        value = value > (most - digit) / 10 ? most : value * 10 + digit;
    }
    return value;
}
