#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// The texts of one diagnostic capture: the report JSON, the markdown log line, the clipboard
// summary and the message the user sees.
struct ReportFacts {
    std::string reportId;        // pluginName + "_" + local "%Y%m%d_%H%M%S"
    std::string timestamp;       // local "%Y-%m-%d %H:%M:%S"
    std::string pluginName;
    std::string pluginVersion;
    std::string screenshotRef;   // "screenshots/<id>.bmp", or "None" when none was written
    std::string shieldLog;       // the shield-log tail as read
    std::string escapedLog;      // the same after jsonEscape
    std::string stateJson;       // the one-line state snapshot; may be empty
};

constexpr std::size_t clipboardLogChars = 240;
constexpr std::size_t clipboardStateChars = 1400;

std::string reportIdFor(std::string_view pluginName, const std::tm& local);
std::string timestampFor(const std::tm& local);

// The report file, line by line, each line ending in a line feed.
std::string buildReportJson(const ReportFacts& facts);
// One table row of FEEDBACK_LOG.md with its line feed.
std::string buildFeedbackLogLine(const ReportFacts& facts);
// The markdown summary for the clipboard; reportPathText is the report file's full path.
std::string buildClipboardSummary(const ReportFacts& facts, std::string_view reportPathText);
// What the message says about the relay notice. UTF-8.
std::string buildRelayStatusLine(bool sendAllowed, bool relayConfigured, std::int64_t remainingSeconds);
// The whole message box text. UTF-8.
std::string buildCaptureMessage(bool developerMode, std::string_view statusLine, std::string_view reportId);
