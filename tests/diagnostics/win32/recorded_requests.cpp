/*
 * Local servers leave each request as a numbered .req file in a folder of their own, and this code
 * reads those files back and splits them into request line, head and body. A test usually clears a
 * folder, runs a job, waits until the active job count is zero and then reads the requests. Folder
 * errors are swallowed, so a missing folder looks the same as a server that received nothing.
 */
#include "recorded_requests.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "diagnostics/win32/feedback_job.h"
#include "platform/file_io.h"

namespace feedbacktest {

namespace {

std::filesystem::path serverFolder(const char* server) {
    const char* log = std::getenv("VZ_SERVER_LOG");
    // Without the variable the path is empty; iterating over it fails into the error code, so
    // callers see no entries.
    return log != nullptr ? fromHostPath(log) / server : std::filesystem::path();
}

std::string lower(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    // Starting at the first CR/LF skips the request line. Each round reads the line after at, and
    // a head without any CR/LF has no fields.
    std::size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        const std::size_t end = head.find("\r\n", at + 2);
        // The last field has no CR/LF after it, so end is npos: the rest of the head is taken and
        // the loop then stops.
        const std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && lower(line.substr(0, colon)) == lower(name)) {
            std::size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ') {
                ++start;
            }
            return line.substr(start);
        }
        at = end;
    }
    return std::nullopt;
}

std::optional<int> serverPort(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    // Text that does not start with a number gives 0, not an empty optional.
    return std::atoi(value);
}

std::string serverUrl(int port) { return "http://127.0.0.1:" + std::to_string(port); }

std::filesystem::path fromHostPath(const std::string& hostPath) {
    // For example, "/tmp/log" becomes "Z:\tmp\log".
    std::string path = "Z:" + hostPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::vector<RecordedRequest> recordedRequests(const char* server) {
    // Files are named by arrival number; clearRecorded leaves gaps before the next ones.
    std::vector<std::pair<int, std::filesystem::path>> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(serverFolder(server), ignored)) {
        if (entry.path().extension() == ".req") {
            files.emplace_back(std::atoi(entry.path().stem().string().c_str()), entry.path());
        }
    }
    // Sorting by the parsed number puts 2 before 10; sorting by file name would reverse them.
    std::sort(files.begin(), files.end());
    std::vector<RecordedRequest> requests;
    for (const auto& [number, path] : files) {
        const auto bytes = readWholeFile(path);
        if (!bytes) {
            continue;
        }
        RecordedRequest request;
        const std::size_t blank = bytes->find("\r\n\r\n");
        // Without a blank line, blank is npos and the whole content becomes the head with an empty
        // body. This keeps bytes that are not HTTP, such as a TLS opening, readable through head.
        request.head = bytes->substr(0, blank);
        request.body = blank == std::string::npos ? std::string() : bytes->substr(blank + 4);
        request.requestLine = request.head.substr(0, request.head.find("\r\n"));
        requests.push_back(std::move(request));
    }
    return requests;
}

void clearRecorded(const char* server) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(serverFolder(server), ignored)) {
        std::filesystem::remove(entry.path(), ignored);
    }
}

bool waitForFeedbackThreads(int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (activeFeedbackJobs() == 0) {
            return true;
        }
        Sleep(20);
    }
    // A last look catches jobs that ended during the final sleep, and makes a timeout of 0 a plain
    // check.
    return activeFeedbackJobs() == 0;
}

}  // namespace feedbacktest
