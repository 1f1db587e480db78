#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The requests the local servers of relay_servers.py recorded, one file per request.
namespace feedbacktest {

struct RecordedRequest {
    std::string requestLine;   // "POST /v1/feedback HTTP/1.1"
    std::string head;          // everything before the blank line, CR/LF kept
    std::string body;
    // The value of a header field (first of that name, case-insensitive); nothing if absent.
    std::optional<std::string> header(const std::string& name) const;
};

// The port of a server ("VZ_RELAY_PORT", ...); nothing when the driver did not start it.
std::optional<int> serverPort(const char* variable);
// "http://127.0.0.1:<port>" for that server.
std::string serverUrl(int port);
// The requests a server ("relay", "slow", "dashboard") has recorded so far, in arrival order.
std::vector<RecordedRequest> recordedRequests(const char* server);
// Forgets what a server recorded, so each test sees only its own requests.
void clearRecorded(const char* server);
// A Linux path the driver named, as Wine's Z: drive shows it.
std::filesystem::path fromHostPath(const std::string& hostPath);
// True when every relay thread of this program has finished within timeoutMs.
bool waitForFeedbackThreads(int timeoutMs);

}  // namespace feedbacktest
