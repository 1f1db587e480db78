#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "diagnostics/bitmap_file.h"
#include "diagnostics/diagnostic_job.h"
#include "diagnostics/report_texts.h"

// What the FEEDBACK button hands to a capture, all as plain values.
struct CaptureRequest {
    std::string pluginName;
    std::string pluginVersion;
    const FramePixels* frame = nullptr;   // the last composed frame, or none
    std::string stateJson;                // the one-line state snapshot
    std::string relayUrl;                 // the configured relay; empty when none is set
    std::int64_t nowSeconds = static_cast<std::int64_t>(std::time(nullptr));   // since 1970, UTC
};

// What the file-writing half of a capture did, and what the dialogue and the relay need.
struct CaptureOutcome {
    ReportFacts facts;
    bool developerMode = false;
    std::filesystem::path root;         // the feedback folder; empty when none could be formed
    std::filesystem::path reportPath;   // root/reports/<id>.json
    std::filesystem::path screenshotPath;
    bool reportWritten = false;
    bool logWritten = false;
    std::string clipboardSummary;
    bool sendAllowed = false;
    std::int64_t remainingSeconds = 0;
    std::string messageText;            // UTF-8
};

// The feedback folder: the developer's inbox in developer mode, else
// <application data>/VeloraAudio/Feedback; empty when that is no absolute folder.
std::filesystem::path feedbackRoot(bool developerMode);

// Everything of a capture that is not dialogue: the folders, the screenshot, the report JSON,
// the log line, the summary text, the 12-hour check and the message. A step that fails is
// skipped and the rest goes on.
CaptureOutcome writeDiagnosticReport(const CaptureRequest& request, bool developerMode);

// The relay thread's job for this capture (its module reference is taken when it starts).
DiagnosticJob diagnosticJobFor(const CaptureRequest& request, const CaptureOutcome& outcome,
                               std::string machineId);

// A path as the 8-bit text the clipboard carries: the ANSI code page on Windows, UTF-8 elsewhere.
std::string pathText(const std::filesystem::path& path);
