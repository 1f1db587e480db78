#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the update checker's two kinds of request are made: the manifest text (short waits,
// caches bypassed so a mirror never serves an old manifest) and the updater file (longer
// waits). The system's HTTP client (win32/http_client.cpp) follows the plan.
//
// The phase time-outs bound each wait, not the request: a server that keeps sending (a
// chunked body without end, one byte now and then) never trips them. So each request also has
// a deadline of its own and its body a size cap; past either it fails as an unreachable
// server does, and the caller (the editor's thread) is free again by the deadline.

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
    int deadlineMs = 0;          // the whole request, from the first phase to the last byte
    std::uint64_t maxBodyBytes = 0;   // a longer body, announced or delivered, fails
};

HttpRequestPlan httpRequestPlan(HttpPurpose purpose, std::string_view url);

// An updater download counts only when it delivered more than this many bytes.
constexpr std::uint64_t updaterMinimumBytes = 1024;

// A download is kept only when every read succeeded, it is longer than the minimum and, when
// the server announced a length, exactly that long: a broken transfer is never mistaken for
// an updater. contentLength < 0: not announced.
bool downloadIsComplete(std::uint64_t bytesWritten, std::int64_t contentLength, bool readFailed);

// The announced length of a body (the Content-Length header's text), -1 when there is none
// or it is not a plain decimal number; a number too long for 63 bits reads as INT64_MAX.
std::int64_t announcedLength(std::string_view headerText);

// The system's HTTP client. httpGetText: true when a 200 response with a non-empty body of at
// most the plan's cap arrived by the deadline; only then is out replaced. httpDownloadFile:
// true when a complete 200 response of more than updaterMinimumBytes (and at most the cap)
// arrived by the deadline; only then does a file appear at path (created or replaced). A
// length announced above the cap is refused before anything is written, and a download that
// fails leaves nothing behind.
bool httpGetText(const std::string& url, std::string& out);
bool httpDownloadFile(const std::string& url, const std::string& path);
