#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/diagnostic_job.h"

// The relay notice, sent from one short-lived thread per capture.

// Takes ownership of job and returns at once. The thread holds a counted reference to the
// module this code lives in, so a host that unloads us while a request still waits on its
// time-outs does not pull the code from under the thread.
void startFeedbackJob(DiagnosticJob* job);
// The thread body: the relay notice when allowed and configured, the developer dashboard's in
// developer mode; then the job is destroyed and the module reference released as the thread
// ends.
void feedbackThreadMain(DiagnosticJob* job);
// Relay threads of this module that have not yet finished their work.
int activeFeedbackJobs();

// Where a base URL points. Any path it has is not part of it: requests name their own.
struct RelayTarget {
    bool valid = false;
    bool secure = false;
    std::wstring host;
    std::uint16_t port = 0;
};
RelayTarget relayTargetOf(const std::string& baseUrl);

// One POST of the job's notice to baseUrl's host and port at path; the reply is not read and
// every failure just ends the attempt.
void postFeedback(const DiagnosticJob& job, const std::string& baseUrl, const char* path);
