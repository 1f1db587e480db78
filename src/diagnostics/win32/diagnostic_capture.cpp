/*
 * Runs the capture from the button to the closed message box. The files come first, because the
 * clipboard summary, the relay job and the message are all taken from their outcome. The job
 * starts before the modal box, so the notice need not wait for the user's answer.
 */
#include "diagnostics/win32/diagnostic_capture.h"

#include <shellapi.h>

#include <new>

#include "diagnostics/feedback_texts.h"
#include "diagnostics/machine_id.h"
#include "diagnostics/win32/clipboard_text.h"
#include "diagnostics/win32/dashboard_launch.h"
#include "diagnostics/win32/feedback_job.h"
#include "platform/wide_text.h"

namespace {

void openReportsFolder(HWND owner, const std::filesystem::path& root) {
    if (root.empty()) {
        return;
    }
    // Only a folder that is there: for a missing name the shell would go looking for a
    // program of that name with one of the executable extensions.
    const std::filesystem::path reports = root / feedbackText::reportsFolder;
    // The attributes also tell a folder from a file of the same name, which is not opened.
    const DWORD attributes = GetFileAttributesW(reports.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ShellExecuteW(owner, L"open", reports.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}

}  // namespace

void captureDiagnosticReport(HWND owner, const CaptureRequest& request) {
    if (owner == nullptr) {
        owner = GetActiveWindow();
        if (owner == nullptr) {
            owner = GetForegroundWindow();
        }
    }
    const CaptureOutcome outcome = writeDiagnosticReport(request, developerFolderPresent());
    // The result is not needed: the report and the notice go on even when another program holds
    // the clipboard.
    copyTextToClipboard(owner, outcome.clipboardSummary);
    // When there is no memory for the job object, the notice is dropped and the dialogue still
    // appears. startFeedbackJob owns the job from here, so it must not be used or deleted
    // afterwards.
    if (auto* job = new (std::nothrow) DiagnosticJob(diagnosticJobFor(request, outcome, computeMachineId()))) {
        startFeedbackJob(job);
    }

    const int answer = MessageBoxW(owner, widen(outcome.messageText).c_str(),
                                   widen(feedbackText::messageCaption).c_str(),
                                   MB_ICONINFORMATION | MB_YESNO | MB_TOPMOST);
    if (answer == IDYES) {
        openReportsFolder(owner, outcome.root);
        if (outcome.developerMode) {
            startFeedbackDashboard();
            ShellExecuteW(owner, L"open", widen(feedbackText::dashboardPage).c_str(), nullptr, nullptr,
                          SW_SHOWNORMAL);
        }
    }
    if (owner != nullptr) {
        // owner may be a child window, such as an editor inside a host's frame; GA_ROOT climbs to
        // the top-level window around it.
        SetFocus(GetAncestor(owner, GA_ROOT));
    }
}
