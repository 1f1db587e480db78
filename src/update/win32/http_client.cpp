#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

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

// The announced body length, -1 when none was announced.
std::int64_t contentLengthOf(HINTERNET request) {
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return -1;   // none, or an absurdly long text: the cap still holds while reading
    }
    std::string ascii;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        ascii.push_back(*c < 128 ? static_cast<char>(*c) : '?');
    }
    return announcedLength(ascii);
}

// One request, run on a thread of its own while the caller waits for it no longer than the
// plan's deadline: the system's calls block for as long as the server keeps them busy, and
// only a thread that is not the caller's can be left to them. A request the caller gave up on
// ends by itself: it checks the deadline after every read, never takes more than the cap, and
// removes the file it was writing. The thread holds a reference to this module, so the code
// stays mapped until it has left it, even when the host unloads the plug-in meanwhile.
struct Transfer {
    std::string url;
    HttpPurpose purpose = HttpPurpose::text;
    std::string path;   // a file's final name
    Clock::time_point deadline;
    HANDLE finished = nullptr;
    HMODULE module = nullptr;
    std::atomic<int> holders{2};
    // 0 while running; then 1 when the thread finished first, 2 when the caller gave up first.
    std::atomic<int> outcome{0};
    bool succeeded = false;
    std::string body;   // a text request's answer
};

void release(Transfer* transfer) {
    if (transfer->holders.fetch_sub(1) == 1) {
        CloseHandle(transfer->finished);
        delete transfer;
    }
}

bool pastDeadline(const Transfer& transfer) {
    return transfer.outcome.load() != 0 || Clock::now() >= transfer.deadline;
}

// How a body's reading ended: at its end, at a broken connection or read, or given up on
// (the deadline passed, the body grew past the cap, or the taker refused a piece).
enum class BodyEnd { complete, broken, refused };

// Reads the body in pieces of at most the plan's chunk, handing each to take.
template <typename Take>
BodyEnd readBody(Transfer& transfer, HINTERNET request, const HttpRequestPlan& plan, Take take) {
    std::vector<char> chunk(static_cast<std::size_t>(plan.readChunkBytes));
    std::uint64_t total = 0;
    for (;;) {
        DWORD available = 0;
        const bool queried = WinHttpQueryDataAvailable(request, &available) != FALSE;
        if (pastDeadline(transfer)) {
            return BodyEnd::refused;
        }
        if (!queried) {
            return BodyEnd::broken;
        }
        if (available == 0) {
            return BodyEnd::complete;
        }
        DWORD got = 0;
        const DWORD most = static_cast<DWORD>(plan.readChunkBytes);
        const bool read = WinHttpReadData(request, chunk.data(), available < most ? available : most, &got) != FALSE;
        if (pastDeadline(transfer)) {
            return BodyEnd::refused;
        }
        if (!read) {
            return BodyEnd::broken;
        }
        total += got;
        if (total > plan.maxBodyBytes || !take(chunk.data(), got)) {
            return BodyEnd::refused;
        }
    }
}

bool fetchText(Transfer& transfer) {
    const HttpRequestPlan plan = httpRequestPlan(HttpPurpose::text, transfer.url);
    HttpHandles handles;
    DWORD status = 0;
    if (!sendRequest(transfer.url, HttpPurpose::text, handles, status) || status != 200 ||
        contentLengthOf(handles.request) > static_cast<std::int64_t>(plan.maxBodyBytes)) {
        return false;
    }
    // As the suite's other readers do, a body that breaks off is taken as far as it came; one
    // that is too long or too late is not taken at all.
    const BodyEnd end = readBody(transfer, handles.request, plan, [&](const char* bytes, DWORD size) {
        transfer.body.append(bytes, size);
        return true;
    });
    return end != BodyEnd::refused && !transfer.body.empty();
}

// Written under a name of this thread's own beside the file, and moved to the file's name
// only when complete and the caller still waits: an abandoned download never meets the next
// attempt at the same file.
bool fetchFile(Transfer& transfer) {
    const HttpRequestPlan plan = httpRequestPlan(HttpPurpose::file, transfer.url);
    HttpHandles handles;
    DWORD status = 0;
    if (!sendRequest(transfer.url, HttpPurpose::file, handles, status) || status != 200) {
        return false;
    }
    const std::int64_t announced = contentLengthOf(handles.request);
    if (announced > static_cast<std::int64_t>(plan.maxBodyBytes)) {
        return false;   // refused before anything is written
    }
    const std::string partial = transfer.path + "." + std::to_string(GetCurrentThreadId()) + ".part";
    HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::uint64_t written = 0;
    const BodyEnd end = readBody(transfer, handles.request, plan, [&](const char* bytes, DWORD size) {
        DWORD done = 0;
        if (!WriteFile(file, bytes, size, &done, nullptr) || done != size) {
            return false;
        }
        written += size;
        return true;
    });
    const bool closed = CloseHandle(file) != FALSE;
    const bool complete = downloadIsComplete(written, announced, end != BodyEnd::complete || !closed);
    int running = 0;
    if (complete && transfer.outcome.compare_exchange_strong(running, 1) &&
        MoveFileExA(partial.c_str(), transfer.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    DeleteFileA(partial.c_str());
    return false;
}

DWORD WINAPI transferThread(void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    transfer->succeeded =
        transfer->purpose == HttpPurpose::text ? fetchText(*transfer) : fetchFile(*transfer);
    int running = 0;
    transfer->outcome.compare_exchange_strong(running, 1);
    SetEvent(transfer->finished);
    HMODULE module = transfer->module;
    release(transfer);
    if (module != nullptr) {
        // Released and left in one call: after a plain FreeLibrary the module could be
        // unmapped before this thread returned through its code.
        FreeLibraryAndExitThread(module, 0);
    }
    return 0;
}

// Runs the request and waits for it until the deadline; true when it succeeded in time (a
// text's body then in body).
bool runWithDeadline(const std::string& url, HttpPurpose purpose, const std::string& path, std::string* body) {
    auto* transfer = new Transfer;
    transfer->url = url;
    transfer->purpose = purpose;
    transfer->path = path;
    const int deadlineMs = httpRequestPlan(purpose, url).deadlineMs;
    transfer->deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    transfer->finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (transfer->finished == nullptr) {
        delete transfer;
        return false;
    }
    // Without GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT this adds a reference to the module
    // that holds the thread's code; the thread gives it back as it ends.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&transferThread)), &transfer->module)) {
        transfer->module = nullptr;
    }
    HANDLE thread = CreateThread(nullptr, 0, transferThread, transfer, 0, nullptr);
    if (thread == nullptr) {
        if (transfer->module != nullptr) {
            FreeLibrary(transfer->module);
        }
        CloseHandle(transfer->finished);
        delete transfer;
        return false;
    }
    CloseHandle(thread);
    bool succeeded = false;
    int running = 0;
    if (WaitForSingleObject(transfer->finished, static_cast<DWORD>(deadlineMs)) == WAIT_OBJECT_0 ||
        !transfer->outcome.compare_exchange_strong(running, 2)) {
        // Finished, or finishing right now: its last step is no wait.
        WaitForSingleObject(transfer->finished, INFINITE);
        succeeded = transfer->succeeded;
        if (succeeded && body != nullptr) {
            *body = std::move(transfer->body);
        }
    }
    release(transfer);
    return succeeded;
}

}  // namespace

bool httpGetText(const std::string& url, std::string& out) {
    return runWithDeadline(url, HttpPurpose::text, {}, &out);
}

bool httpDownloadFile(const std::string& url, const std::string& path) {
    return runWithDeadline(url, HttpPurpose::file, path, nullptr);
}
