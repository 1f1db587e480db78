#include "update/http_request.h"

#include "platform/ascii_text.h"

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
        // The check holds the editor's thread: at most 2 s in each phase.
        plan.timeouts = {2000, 2000, 2000, 2000};
        plan.bypassCaches = true;
        plan.readChunkBytes = 4096;
    } else {
        plan.timeouts = {4000, 4000, 10000, 10000};
        plan.bypassCaches = false;
        plan.readChunkBytes = 65536;
    }
    return plan;
}

bool downloadIsComplete(std::uint64_t bytesWritten, std::int64_t contentLength, bool readFailed) {
    if (readFailed || bytesWritten <= updaterMinimumBytes) {
        return false;
    }
    return contentLength < 0 || static_cast<std::uint64_t>(contentLength) == bytesWritten;
}
