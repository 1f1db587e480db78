#include "update/http_request.h"

namespace {

bool startsWithHttps(std::string_view url) {
    constexpr std::string_view https = "https://";
    if (url.size() < https.size()) {
        return false;
    }
    for (std::size_t i = 0; i < https.size(); ++i) {
        const char c = url[i] >= 'A' && url[i] <= 'Z' ? char(url[i] - 'A' + 'a') : url[i];
        if (c != https[i]) {
            return false;
        }
    }
    return true;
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
