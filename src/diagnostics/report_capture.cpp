/*
 * Turns a capture request into files and texts, and then into the job for the relay thread.
 * writeDiagnosticReport fills a ReportFacts step by step and the text builders read from it, so
 * order counts: the screenshot precedes the report that names it, and the cooldown check precedes
 * the message that tells its result. diagnosticJobFor reads the finished outcome and so has to
 * come second. Without a usable root no report, screenshot or log line is written, but the texts
 * are still built.
 */
#include "diagnostics/report_capture.h"

#include <cstdio>

#include "diagnostics/feedback_cooldown.h"
#include "diagnostics/feedback_texts.h"
#include "diagnostics/json_escape.h"
#include "diagnostics/shield_log_tail.h"
#include "platform/ansi_text.h"
#include "platform/app_data.h"
#include "platform/file_io.h"
#include "platform/fixed_path.h"
#include "state/suite_files.h"

namespace {

// Text mode, as the suite writes its text files: a line feed is the system's line end.
bool writeTextFile(const std::filesystem::path& path, const char* mode, const std::string& text) {
    std::FILE* file = openFile(path, mode);
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // as well, because buffered text may fail to reach the disk only at that point.
    return std::fclose(file) == 0 && written;
}

}  // namespace

std::string pathText(const std::filesystem::path& path) {
#ifdef _WIN32
    return toAnsiText(path.u16string());
#else
    return path.string();
#endif
}

std::filesystem::path feedbackRoot(bool developerMode) {
    const std::filesystem::path appData = appDataFolder();
    const std::filesystem::path root = developerMode ? std::filesystem::path(feedbackText::developerInbox)
                                       : appData.empty() ? appData
                                                         : appData / suiteFiles::suiteFolder / feedbackText::feedbackFolder;
    // Only an absolute folder: a relative one (no profile folder, a relative APPDATA, the
    // developer's drive letter on a system without drives) would land in whatever folder
    // the host happens to run in.
    return root.is_absolute() ? root : std::filesystem::path();
}

CaptureOutcome writeDiagnosticReport(const CaptureRequest& request, bool developerMode) {
    CaptureOutcome outcome;
    ReportFacts& facts = outcome.facts;
    // The id and the timestamp are both formed from this one local time, so they name the same
    // second.
    std::tm local{};
    toLocalTime(static_cast<std::time_t>(request.nowSeconds), local);
    facts.reportId = reportIdFor(request.pluginName, local);
    facts.timestamp = timestampFor(local);
    facts.pluginName = request.pluginName;
    facts.pluginVersion = request.pluginVersion;
    facts.stateJson = request.stateJson;
    outcome.developerMode = developerMode;
    outcome.root = feedbackRoot(developerMode);

    // Done in developer mode too, although the root is then formed without this folder.
    if (const std::filesystem::path appData = appDataFolder(); !appData.empty()) {
        createFolders(appData / suiteFiles::suiteFolder);
    }
    // Replaced below once the bitmap has been written; a null frame or a failed write leaves this
    // text in the report and the log line.
    facts.screenshotRef = feedbackText::noScreenshot;
    if (!outcome.root.empty()) {
        createFolders(outcome.root / feedbackText::reportsFolder);
        createFolders(outcome.root / feedbackText::screenshotsFolder);
        outcome.reportPath = outcome.root / feedbackText::reportsFolder / (facts.reportId + ".json");
        outcome.screenshotPath = outcome.root / feedbackText::screenshotsFolder / (facts.reportId + ".bmp");
        if (request.frame != nullptr && writeBitmapFile(*request.frame, outcome.screenshotPath)) {
            // Relative to the root and with a forward slash, so that it works as a link from the
            // log file, which lies in the root.
            facts.screenshotRef = std::string(feedbackText::screenshotsFolder) + "/" + facts.reportId + ".bmp";
        }
    }

    facts.shieldLog = readShieldLogTail();
    // Escaped once for both the report and the relay job; the clipboard summary takes the raw log
    // instead.
    facts.escapedLog = jsonEscape(facts.shieldLog);

    if (!outcome.root.empty()) {
        outcome.reportWritten = writeTextFile(outcome.reportPath, "w", buildReportJson(facts));
        outcome.logWritten = writeTextFile(outcome.root / feedbackText::logFile, "a", buildFeedbackLogLine(facts));
    }
    // With no root, reportPath is still empty here and so the summary names no file.
    outcome.clipboardSummary = buildClipboardSummary(facts, pathText(outcome.reportPath));

    outcome.sendAllowed = checkFeedbackCooldown(outcome.remainingSeconds, request.nowSeconds);
    const std::string status =
        buildRelayStatusLine(outcome.sendAllowed, !request.relayUrl.empty(), outcome.remainingSeconds);
    outcome.messageText = buildCaptureMessage(developerMode, status, facts.reportId);
    return outcome;
}

DiagnosticJob diagnosticJobFor(const CaptureRequest& request, const CaptureOutcome& outcome,
                               std::string machineId) {
    DiagnosticJob job;
    job.pluginName = request.pluginName;
    job.pluginVersion = request.pluginVersion;
    job.host = feedbackText::hostName;
    job.relayUrl = request.relayUrl;
    job.machineId = std::move(machineId);
    job.reportId = outcome.facts.reportId;
    job.escapedLog = outcome.facts.escapedLog;
    job.developerMode = outcome.developerMode ? 1 : 0;
    job.sendAllowed = outcome.sendAllowed ? 1 : 0;
    return job;
}
