#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the update checker's two kinds of request are made: the manifest text (short waits,
// caches bypassed so a mirror never serves an old manifest) and the updater file (longer
// waits). The system's HTTP client (win32/http_client.cpp) follows the plan.

struct HttpTimeouts {
    int resolveMs = 0;
    int connectMs = 0;
    int sendMs = 0;
    int receiveMs = 0;
};

enum class HttpPurpose { text, file };

struct HttpRequestPlan {
    HttpTimeouts timeouts;
    bool bypassCaches = false;   // ask every cache on the way for a fresh answer
    bool secure = false;         // TLS, for https URLs
    int readChunkBytes = 0;      // the most read (and, for a file, written) at a time
};

HttpRequestPlan httpRequestPlan(HttpPurpose purpose, std::string_view url);

// An updater download counts only when it delivered more than this many bytes.
constexpr std::uint64_t updaterMinimumBytes = 1024;

// A download is kept only when every read succeeded, it is longer than the minimum and, when
// the server announced a length, exactly that long: a broken transfer is never mistaken for
// an updater. contentLength < 0: not announced.
bool downloadIsComplete(std::uint64_t bytesWritten, std::int64_t contentLength, bool readFailed);

// The system's HTTP client. httpGetText: true when a 200 response with a non-empty body
// arrived; only then is out replaced. httpDownloadFile: true when a complete 200 response of
// more than updaterMinimumBytes was written into the file at path (created or truncated);
// otherwise whatever arrived stays in that file, so callers download into a file of their own.
bool httpGetText(const std::string& url, std::string& out);
bool httpDownloadFile(const std::string& url, const std::string& path);
