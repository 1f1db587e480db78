#pragma once

#include <string>
#include <string_view>

#include "diagnostics/diagnostic_job.h"

constexpr std::size_t relayMessageLimit = 900;

// The notice's message: the fixed prefix and the escaped shield log, cut to at most 900
// characters. A cut never separates a backslash from the character it escapes (it is made
// before the backslash instead), so the body stays valid JSON.
std::string buildRelayMessage(std::string_view escapedLog);

// The request body: one line of JSON without blanks.
std::string buildRelayBody(const DiagnosticJob& job);
