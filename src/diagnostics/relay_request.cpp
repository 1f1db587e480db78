#include "diagnostics/relay_request.h"

#include "diagnostics/feedback_texts.h"

std::string buildRelayMessage(std::string_view escapedLog) {
    std::string message = feedbackText::relayMessagePrefix;
    message.append(escapedLog);
    // Walk whole escape pairs from the start: a backslash always opens a pair here, so a run
    // of them is told apart from a backslash that escapes a backslash.
    std::size_t keep = 0;
    while (keep < message.size()) {
        const std::size_t step = message[keep] == '\\' ? 2 : 1;
        if (keep + step > relayMessageLimit || keep + step > message.size()) {
            break;
        }
        keep += step;
    }
    message.resize(keep);
    return message;
}

std::string buildRelayBody(const DiagnosticJob& job) {
    std::string body = "{\"id\":\"" + job.reportId;
    body += "\",\"machine_id\":\"" + job.machineId;
    body += "\",\"plugin\":\"" + job.pluginName;
    body += "\",\"version\":\"" + job.pluginVersion;
    body += "\",\"category\":\"BUG REPORT\",\"host\":\"" + job.host;
    body += "\",\"message\":\"" + buildRelayMessage(job.escapedLog);
    body += "\"}";
    return body;
}
