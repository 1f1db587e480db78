/*
 * Fetches a URL over WinHTTP, either into a string or into a file. Both entry points let
 * sendRequest open the handles and read the status, accept nothing but 200, and then drain the
 * body in chunks on the calling thread. The session is opened without the asynchronous flag, so
 * each call blocks until it finishes or times out. The handles live in an HttpHandles object owned
 * by the entry point, which must outlive the read loop.
 */
#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "update/http_request.h"
#include "update/update_texts.h"

namespace {

// The three handles of one request, closed in reverse order of opening.
struct HttpHandles {
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;

    HttpHandles() = default;
    // A copy would close the same handles a second time.
    HttpHandles(const HttpHandles&) = delete;
    HttpHandles& operator=(const HttpHandles&) = delete;
    // sendRequest may stop at any step, so the handles it did not reach are still null here and
    // are skipped.
    ~HttpHandles() {
        if (request != nullptr) {
            WinHttpCloseHandle(request);
        }
        if (connection != nullptr) {
            WinHttpCloseHandle(connection);
        }
        if (session != nullptr) {
            WinHttpCloseHandle(session);
        }
    }
};

std::wstring widenAscii(const std::string& text) {
    return std::wstring(text.begin(), text.end());   // the URLs are ASCII
}

// Sends the GET and waits for the response headers; false on any failure on the way. The
// status code arrives in status.
bool sendRequest(const std::string& url, HttpPurpose purpose, HttpHandles& handles,
                 DWORD& status) {
    const std::wstring wideUrl = widenAscii(url);
    wchar_t host[256] = {};
    wchar_t path[1024] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 1024;   // the query follows the path in the same buffer
    // A non-zero length with a null pointer asks WinHttpCrackUrl to point at the scheme inside the
    // URL instead of copying it. A host or path too long for its buffer makes the call fail.
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) {
        return false;
    }
    const HttpRequestPlan plan = httpRequestPlan(purpose, url);
    const std::wstring agent = widenAscii(updateUserAgent);
    handles.session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (handles.session == nullptr) {
        return false;
    }
    // Connections and requests take over the session's timeouts when they are created, so these
    // are set before either is opened.
    WinHttpSetTimeouts(handles.session, plan.timeouts.resolveMs, plan.timeouts.connectMs,
                       plan.timeouts.sendMs, plan.timeouts.receiveMs);
    // The wait for the response headers is part of receiving: some WinHTTP implementations keep
    // a separate, much longer default for it.
    DWORD responseMs = static_cast<DWORD>(plan.timeouts.receiveMs);
    WinHttpSetOption(handles.session, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseMs,
                     sizeof responseMs);
    handles.connection = WinHttpConnect(handles.session, host, parts.nPort, 0);
    if (handles.connection == nullptr) {
        return false;
    }
    DWORD flags = 0;
    if (plan.bypassCaches) {
        flags |= WINHTTP_FLAG_REFRESH;
    }
    // This flag alone turns on TLS; the port taken from the URL does not, not even 443.
    if (plan.secure) {
        flags |= WINHTTP_FLAG_SECURE;
    }
    handles.request = WinHttpOpenRequest(handles.connection, L"GET", path, nullptr,
                                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (handles.request == nullptr) {
        return false;
    }
    // The response must have been received before its headers can be queried; a GET sends no body,
    // hence the zero lengths.
    if (!WinHttpSendRequest(handles.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(handles.request, nullptr)) {
        return false;
    }
    DWORD size = sizeof status;
    return WinHttpQueryHeaders(handles.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                               WINHTTP_NO_HEADER_INDEX) != FALSE;
}

}  // namespace

bool httpGetText(const std::string& url, std::string& out) {
    HttpHandles handles;
    DWORD status = 0;
    if (!sendRequest(url, HttpPurpose::text, handles, status) || status != 200) {
        return false;
    }
    const int chunkBytes = httpRequestPlan(HttpPurpose::text, url).readChunkBytes;
    std::vector<char> chunk(static_cast<std::size_t>(chunkBytes));
    // Collected apart from out, so the caller's string stays as it was when the function returns
    // false.
    std::string body;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(handles.request, &available) || available == 0) {
            break;
        }
        DWORD got = 0;
        // A failed read does not end the loop; the next availability query decides.
        if (WinHttpReadData(handles.request, chunk.data(),
                            available < DWORD(chunkBytes) ? available : DWORD(chunkBytes), &got)) {
            body.append(chunk.data(), got);
        }
    }
    if (body.empty()) {
        return false;
    }
    out = std::move(body);
    return true;
}

bool httpDownloadFile(const std::string& url, const std::string& path) {
    HttpHandles handles;
    DWORD status = 0;
    if (!sendRequest(url, HttpPurpose::file, handles, status) || status != 200) {
        return false;
    }
    // A server may leave the length out, for example with chunked transfer; the query then fails
    // and -1 stands for unknown below.
    DWORD announced = 0;
    DWORD size = sizeof announced;
    const bool hasLength =
        WinHttpQueryHeaders(handles.request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &announced, &size,
                            WINHTTP_NO_HEADER_INDEX) != FALSE;
    // Opened only after a 200, because "wb" empties an existing file: a refused request leaves the
    // file at path untouched. A download that fails later leaves its partial file there for the
    // caller to deal with.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const int chunkBytes = httpRequestPlan(HttpPurpose::file, url).readChunkBytes;
    std::vector<char> chunk(static_cast<std::size_t>(chunkBytes));
    std::uint64_t written = 0;
    bool failed = false;
    for (;;) {
        DWORD available = 0;
        // A failed query is kept apart from zero bytes available, which is the normal end of the
        // body.
        if (!WinHttpQueryDataAvailable(handles.request, &available)) {
            failed = true;   // the connection broke
            break;
        }
        if (available == 0) {
            break;
        }
        DWORD got = 0;
        if (!WinHttpReadData(handles.request, chunk.data(),
                             available < DWORD(chunkBytes) ? available : DWORD(chunkBytes), &got)) {
            failed = true;
            break;
        }
        if (std::fwrite(chunk.data(), 1, got, file) != got) {
            failed = true;
            break;
        }
        // Counts the bytes actually read, since a read may deliver fewer than were asked for.
        written += got;
    }
    // Closing flushes buffered data, so a full disk may show up only here. It runs after broken
    // transfers too, so the file never stays open.
    if (std::fclose(file) != 0) {
        failed = true;
    }
    // A connection can end early without an error, and then only the length tells: with 1000 bytes
    // announced and 600 received, the check is handed 600, 1000 and false.
    return downloadIsComplete(written, hasLength ? std::int64_t(announced) : -1, failed);
}
