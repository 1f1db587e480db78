#include "diagnostics/win32/feedback_job.h"

#include <windows.h>

#include <atomic>

#include "diagnostics/feedback_texts.h"

namespace {

std::atomic<int> liveJobs{0};

DWORD WINAPI feedbackThreadEntry(void* job) {
    feedbackThreadMain(static_cast<DiagnosticJob*>(job));
    return 0;
}

}  // namespace

int activeFeedbackJobs() { return liveJobs.load(); }

void startFeedbackJob(DiagnosticJob* job) {
    if (job == nullptr) {
        return;
    }
    // Without GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT this adds a reference to the module
    // that holds the thread's code; the thread gives it back as it ends.
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&feedbackThreadMain)), &module)) {
        module = nullptr;
    }
    job->moduleHandle = module;
    liveJobs.fetch_add(1);
    HANDLE thread = CreateThread(nullptr, 0, feedbackThreadEntry, job, 0, nullptr);
    if (thread == nullptr) {
        liveJobs.fetch_sub(1);
        delete job;
        if (module != nullptr) {
            FreeLibrary(module);
        }
        return;
    }
    CloseHandle(thread);
}

void feedbackThreadMain(DiagnosticJob* job) {
    if (job->sendAllowed && !job->relayUrl.empty()) {
        postFeedback(*job, job->relayUrl, feedbackText::relayPath);
    }
    if (job->developerMode) {
        postFeedback(*job, feedbackText::dashboardUrl, feedbackText::dashboardPath);
    }
    auto* module = static_cast<HMODULE>(job->moduleHandle);
    delete job;
    liveJobs.fetch_sub(1);
    if (module != nullptr) {
        // Released and left in one call: after a plain FreeLibrary the module could be unmapped
        // before this thread returned through its code.
        FreeLibraryAndExitThread(module, 0);
    }
}
