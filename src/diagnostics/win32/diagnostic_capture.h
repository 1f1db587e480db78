#pragma once

#include <windows.h>

#include "diagnostics/report_capture.h"

// The FEEDBACK button's capture, synchronous on the editor's thread: writes the screenshot,
// the report and the log line, puts the summary on the clipboard, hands the relay notice to
// its thread, then asks in a modal message box whether to open the reports folder (and, in
// developer mode, the dashboard). The keyboard focus goes back to owner's top-level window.
// owner may be null: the active window, else the foreground window, is used.
void captureDiagnosticReport(HWND owner, const CaptureRequest& request);
