#include <windows.h>
#include <winhttp.h>

#include "diagnostics/feedback_texts.h"
#include "diagnostics/relay_request.h"
#include "diagnostics/win32/byte_text.h"
#include "diagnostics/win32/feedback_job.h"

namespace {

// Closes a WinHTTP handle when the attempt ends, however it ends.
struct HttpHandle {
    HINTERNET handle = nullptr;
    explicit HttpHandle(HINTERNET h) : handle(h) {}
    ~HttpHandle() {
        if (handle != nullptr) {
            WinHttpCloseHandle(handle);
        }
    }
    // A copy would close the same handle twice.
    HttpHandle(const HttpHandle&) = delete;
    HttpHandle& operator=(const HttpHandle&) = delete;
};

// Each phase has its own limit in milliseconds, so an unresponsive server cannot hold the thread,
// and the module reference it carries, forever.
constexpr int resolveTimeoutMs = 3000;
constexpr int connectTimeoutMs = 3000;
constexpr int sendTimeoutMs = 4000;
constexpr int receiveTimeoutMs = 4000;
constexpr DWORD maxHostChars = 256;

}  // namespace

RelayTarget relayTargetOf(const std::string& baseUrl) {
    RelayTarget target;
    if (baseUrl.empty()) {
        return target;
    }
    const std::wstring wide = widenBytes(baseUrl);
    wchar_t host[maxHostChars + 1] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = maxHostChars + 1;
    // A null pointer with a non-zero length asks for the part's place within the URL instead of a
    // copy; only the host is copied out.
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    // A URL without a scheme or with a host too long for the buffer fails here, and the target
    // stays invalid.
    if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) || host[0] == L'\0') {
        return target;
    }
    target.valid = true;
    target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    target.host = host;
    // Without a port in the URL this is the scheme's default: 443 for https, 80 for http.
    target.port = parts.nPort;
    return target;
}

void postFeedback(const DiagnosticJob& job, const std::string& baseUrl, const char* path) {
    const RelayTarget target = relayTargetOf(baseUrl);
    if (!target.valid) {
        return;
    }
    HttpHandle session(WinHttpOpen(widenBytes(feedbackText::userAgent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (session.handle == nullptr ||
        !WinHttpSetTimeouts(session.handle, resolveTimeoutMs, connectTimeoutMs, sendTimeoutMs, receiveTimeoutMs)) {
        return;
    }
    // The wait for the response headers is part of receiving: some WinHTTP implementations keep
    // a separate, much longer default for it, and this thread holds the plug-in's module mapped
    // for as long as it waits (about 14 s at most, the four phases added up).
    DWORD responseMs = receiveTimeoutMs;
    WinHttpSetOption(session.handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseMs, sizeof responseMs);
    HttpHandle connection(WinHttpConnect(session.handle, target.host.c_str(), target.port, 0));
    if (connection.handle == nullptr) {
        return;
    }
    HttpHandle request(WinHttpOpenRequest(connection.handle, L"POST", widenBytes(path).c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          target.secure ? WINHTTP_FLAG_SECURE : 0));
    if (request.handle == nullptr) {
        return;
    }
    std::string body = buildRelayBody(job);
    const std::wstring headers = widenBytes(feedbackText::requestHeaders);
    const auto bodyBytes = static_cast<DWORD>(body.size());
    if (WinHttpSendRequest(request.handle, headers.c_str(), static_cast<DWORD>(headers.size()), body.data(),
                           bodyBytes, bodyBytes, 0)) {
        WinHttpReceiveResponse(request.handle, nullptr);
    }
}
