/*
 * Builds the texts of a capture as strings, without touching files, clipboard or network.
 * reportIdFor and timestampFor come first, since their results belong in the ReportFacts from
 * which the JSON, the log line and the clipboard summary are built. The message box text instead
 * gets its parts as arguments, among them the line made by buildRelayStatusLine. No state is kept
 * between calls.
 */
#include "diagnostics/report_texts.h"

#include <cstdio>

#include "diagnostics/feedback_texts.h"

namespace {

std::string formatTime(const char* format, const std::tm& local) {
    // Both formats used here give 19 characters or fewer for a four-digit year, as in "2024-03-05
    // 14:07:09", so 64 bytes are ample; strftime would give no usable text if the buffer were too
    // small.
    char text[64] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// With count 240, a text of 300 characters is cut from offset 60 on; one of 240 or fewer comes
// back whole, which also keeps the subtraction from wrapping below zero.
std::string lastChars(const std::string& text, std::size_t count) {
    return text.size() > count ? text.substr(text.size() - count) : text;
}

// The message's marks, spelled as UTF-8 bytes.
constexpr char checkMark[] = "\xE2\x9C\x93";   // U+2713
constexpr char bullet[] = "\xE2\x80\xA2";      // U+2022
constexpr char emDash[] = "\xE2\x80\x94";      // U+2014

}  // namespace

// The name "Echo" on 5 March 2024 at 14:07:09 gives "Echo_20240305_140709". The id also serves as
// a file name, hence a time without colons or blanks.
std::string reportIdFor(std::string_view pluginName, const std::tm& local) {
    return std::string(pluginName) + "_" + formatTime("%Y%m%d_%H%M%S", local);
}

std::string timestampFor(const std::tm& local) { return formatTime("%Y-%m-%d %H:%M:%S", local); }

std::string buildReportJson(const ReportFacts& facts) {
    std::string json = "{\n";
    // Puts the value between the quotes exactly as it is, so it must already be valid inside a
    // JSON string; the log is therefore passed as escapedLog. Each call ends in a comma and relies
    // on another member following.
    const auto member = [&json](const char* name, const std::string& value) {
        json += "  \"";
        json += name;
        json += "\": \"";
        json += value;
        json += "\",\n";
    };
    member("id", facts.reportId);
    member("timestamp", facts.timestamp);
    member("plugin", facts.pluginName);
    member("version", facts.pluginVersion);
    member("category", feedbackText::category);
    member("host", feedbackText::hostName);
    member("message", feedbackText::reportMessage);
    member("screenshot", facts.screenshotRef);
    member("host_shield_log", facts.escapedLog);
    // The state is JSON itself and goes in without quotes. It comes last because it closes the
    // list without a comma, and "{}" stands in for an empty snapshot, since a name without a value
    // would break the document.
    json += "  \"state\": ";
    json += facts.stateJson.empty() ? "{}" : facts.stateJson;
    json += "\n}\n";
    return json;
}

std::string buildFeedbackLogLine(const ReportFacts& facts) {
    // A written screenshot becomes a markdown link with its path as both label and target; the
    // placeholder for none stays plain text, as there is nothing to link to.
    const std::string screenshotLink = facts.screenshotRef == feedbackText::noScreenshot
                                           ? facts.screenshotRef
                                           : "[" + facts.screenshotRef + "](" + facts.screenshotRef + ")";
    return "| " + facts.timestamp + " | **" + facts.pluginName + "** v" + facts.pluginVersion + " | `" +
           feedbackText::category + "` | Diagnostics snapshot captured | " + screenshotLink +
           " | [View JSON](reports/" + facts.reportId + ".json) |\n";
}

std::string buildClipboardSummary(const ReportFacts& facts, std::string_view reportPathText) {
    std::string state = facts.stateJson;
    // A state of 1500 characters keeps its first 1400 and gains a note naming the report file; one
    // of exactly 1400 stays whole. The cut may fall inside a JSON value, which is fine for text
    // meant for reading.
    if (state.size() > clipboardStateChars) {
        state = state.substr(0, clipboardStateChars) + "\n... [Full JSON saved in " + facts.reportId + ".json]";
    }
    std::string text;
    text += "### Velora Audio Diagnostic Report (`" + facts.reportId + "`)\n";
    text += "- **Plugin**: " + facts.pluginName + " v" + facts.pluginVersion + "\n";
    text += "- **Timestamp**: " + facts.timestamp + "\n";
    text += std::string("- **Host**: ") + feedbackText::hostName + "\n";
    text += "- **Local Report File**: `" + std::string(reportPathText) + "`\n";
    text += "- **Host Shield Log**: `" + lastChars(facts.shieldLog, clipboardLogChars) + "`\n";
    text += "\n";
    text += "**Describe what happened:**\n";
    text += "(Write a brief note here)\n";
    text += "\n";
    text += "<details><summary>Telemetry State Snapshot</summary>\n";
    text += "\n";
    text += "```json\n";
    text += state + "\n";
    text += "```\n";
    text += "</details>\n";
    return text;
}

// The cooldown decides first: while it runs, its line appears whether or not a relay is
// configured. The relay matters only once sending is allowed.
std::string buildRelayStatusLine(bool sendAllowed, bool relayConfigured, std::int64_t remainingSeconds) {
    if (sendAllowed && relayConfigured) {
        return std::string(checkMark) +
               " Diagnostic ping sent privately to Velora Audio Engineering (12h rate-limited).\n";
    }
    if (sendAllowed) {
        return std::string(bullet) + " Diagnostics saved locally & ready to paste anywhere with Ctrl+V.\n";
    }
    // Whole minutes, rounded down: 5000 seconds give 5000 / 3600 = 1 hour and 1400 / 60 = 23
    // minutes, shown as "1h 23m".
    char line[200];
    std::snprintf(line, sizeof line,
                  "%s Remote Telemetry Cooldown: Active (1 ping / 12h per machine %s next auto-send in %dh %dm)\n",
                  bullet, emDash, static_cast<int>(remainingSeconds / 3600),
                  static_cast<int>((remainingSeconds % 3600) / 60));
    return line;
}

std::string buildCaptureMessage(bool developerMode, std::string_view statusLine, std::string_view reportId) {
    const std::string check = checkMark;
    const std::string dot = bullet;
    std::string text = "VELORA AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n";
    if (developerMode) {
        text += check + " Plugin state snapshot, telemetry & UI screenshot captured!\n";
        text += check + " Diagnostic summary copied to your Clipboard (Ctrl+V ready)!\n";
    } else {
        text += check + " Full plugin state, telemetry & UI screenshot captured!\n";
        text += check + " Diagnostic summary COPIED TO CLIPBOARD (Ctrl+V ready)!\n";
    }
    // Has to bring its own line feed, as the lines from buildRelayStatusLine do, or the report id
    // would join it.
    text += statusLine;
    text += dot + " Report ID: " + std::string(reportId) + "\n";
    if (developerMode) {
        text += dot + " Saved to:  feedback_inbox\\reports\\" + std::string(reportId) + ".json\n\n";
        text += "Open local Reports folder & Dashboard now?\n";
    } else {
        text += dot + " Saved to:  %APPDATA%\\VeloraAudio\\Feedback\\reports\\" + std::string(reportId) + ".json\n\n";
        text += "Open your local Reports folder now?\n";
    }
    text += dot + " [YES] : Open Local Reports Folder\n";
    text += dot + " [NO]  : Return to DAW";
    return text;
}
