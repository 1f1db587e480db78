#pragma once

// The fixed texts of the feedback capture and the relay notice: file and folder names, the
// report's constant members, the message box, the request the relay sees.
namespace feedbackText {
inline constexpr char hostName[] = "VST2 Host";
inline constexpr char category[] = "BUG REPORT";
inline constexpr char reportMessage[] = "Diagnostics snapshot captured from in-plugin FEEDBACK button";
inline constexpr char noScreenshot[] = "None";

inline constexpr char feedbackFolder[] = "Feedback";
inline constexpr char reportsFolder[] = "reports";
inline constexpr char screenshotsFolder[] = "screenshots";
inline constexpr char logFile[] = "FEEDBACK_LOG.md";
inline constexpr char cooldownFile[] = "feedback_cooldown.dat";
inline constexpr char noAppDataLog[] = "None";
inline constexpr char emptyShieldLog[] = "None (Zero Faults)";

// The developer's own machine: a fixed folder on drive D switches developer mode on.
inline constexpr char developerFolder[] = "d:\\DevScratch";
inline constexpr char developerInbox[] = "d:\\DevScratch\\feedback_inbox";
inline constexpr char dashboardScript[] = "d:\\DevScratch\\scripts\\feedback_dashboard.py";
inline constexpr char dashboardInterpreter[] = "python.exe";
inline constexpr char dashboardPage[] = "http://127.0.0.1:7865/";
inline constexpr char dashboardUrl[] = "http://127.0.0.1:7865";
inline constexpr char dashboardPath[] = "/api/submit";
inline constexpr char relayPath[] = "/v1/feedback";

inline constexpr char messageCaption[] = "Velora Feedback Shield";

inline constexpr char userAgent[] = "VeloraAudioSuite/1.0";
inline constexpr char requestHeaders[] = "Content-Type: application/json\r\nX-Velora-Client: VeloraAudioSuite\r\n";
static_assert(sizeof requestHeaders - 1 == 67);
inline constexpr char relayMessagePrefix[] = "In-Plugin Diagnostic Snapshot | Shield: ";
}  // namespace feedbackText
