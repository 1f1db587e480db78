// A module that starts a relay notice and can then be unloaded by its host while the notice
// still waits on a slow server: the relay thread's reference must keep this code mapped.
#include <windows.h>

#include "diagnostics/feedback_texts.h"
#include "diagnostics/win32/feedback_job.h"

extern "C" __declspec(dllexport) void startTestFeedback(const char* relayUrl) {
    auto* job = new DiagnosticJob;
    job->pluginName = "VevovuZezarod";
    job->pluginVersion = "3.1.0";
    job->host = feedbackText::hostName;
    job->relayUrl = relayUrl;
    job->machineId = "0123456789abcdef01234567";
    job->reportId = "VevovuZezarod_unload";
    job->escapedLog = "None (Zero Faults)";
    job->sendAllowed = 1;
    startFeedbackJob(job);
}

extern "C" __declspec(dllexport) int testFeedbackJobs() { return activeFeedbackJobs(); }
