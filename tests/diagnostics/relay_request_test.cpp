// The relay notice's body and its 900-character message.
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/feedback_texts.h"
#include "diagnostics/json_escape.h"
#include "diagnostics/relay_request.h"
#include "json_reader.h"

namespace {

// The log must already be escaped. The other fields are plain texts with nothing in them to
// escape.
DiagnosticJob sampleJob(std::string escapedLog) {
    DiagnosticJob job;
    job.pluginName = "VevovuZezarod";
    job.pluginVersion = "3.1.0";
    job.host = "VST2 Host";
    job.machineId = "0123456789abcdef01234567";
    job.reportId = "VevovuZezarod_20261216_153045";
    job.escapedLog = std::move(escapedLog);
    return job;
}

TEST(RelayRequest, BodyIsOneLineOfJsonInTheFixedOrder) {
    // The log passed in holds backslash pairs, not real quotes or a line feed. The body must carry
    // them unchanged; a second escaping would double the backslashes, and the parsed message below
    // would differ.
    const std::string body = buildRelayBody(sampleJob("[x] \\\"fault\\\"\\n"));
    EXPECT_EQ(body,
              "{\"id\":\"VevovuZezarod_20261216_153045\",\"machine_id\":\"0123456789abcdef01234567\","
              "\"plugin\":\"VevovuZezarod\",\"version\":\"3.1.0\",\"category\":\"BUG REPORT\",\"host\":\"VST2 Host\","
              "\"message\":\"In-Plugin Diagnostic Snapshot | Shield: [x] \\\"fault\\\"\\n\"}");
    const auto parsed = testjson::parse(body);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->member("message")->text, "In-Plugin Diagnostic Snapshot | Shield: [x] \"fault\"\n");
    EXPECT_EQ(std::string(feedbackText::requestHeaders).size(), 67u);
}

TEST(RelayRequest, MessageCutAt900NeverSplitsAnEscapePair) {
    const std::size_t prefix = std::string(feedbackText::relayMessagePrefix).size();   // 40
    const std::size_t room = relayMessageLimit - prefix;                               // 860
    struct Case {
        const char* name;
        std::string escapedLog;
        std::size_t wantLength;
    };
    // The pair at the limit follows 40 + 859 characters: its backslash would be number 900 and its
    // quote 901, so both go and 899 remain. Of the plain backslash run, 860 fit, which is 430
    // whole pairs. With an "a" in front only 859 places are left for them, so 429 pairs fit and
    // the length is 899.
    const Case cases[] = {
        {"short", "None (Zero Faults)", prefix + 18},
        {"exactly full", std::string(room, 'a'), 900},
        {"2000 plain", std::string(2000, 'a'), 900},
        // a pair that would straddle the limit moves out whole
        {"pair at the limit", std::string(room - 1, 'a') + "\\\"" + std::string(50, 'b'), 899},
        {"pair ending on the limit", std::string(room - 2, 'a') + "\\n" + std::string(50, 'b'), 900},
        // a run of escaped backslashes: the last whole pair before the limit is kept
        {"backslash run even", std::string(2000, '\\'), 900},
        {"backslash run odd start", "a" + std::string(2000, '\\'), 899},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = buildRelayMessage(c.escapedLog);
        EXPECT_EQ(message.size(), c.wantLength);
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the prefix.
        EXPECT_EQ(message.rfind(feedbackText::relayMessagePrefix, 0), 0u);
        // A lone backslash at the end would escape the closing quote added here, and the text
        // would no longer parse.
        EXPECT_TRUE(testjson::parse("\"" + message + "\"").has_value()) << message.substr(message.size() - 10);
        const std::string body = buildRelayBody(sampleJob(c.escapedLog));
        EXPECT_TRUE(testjson::parse(body).has_value());
    }
}

TEST(RelayRequest, EscapedShieldLogOf2000CharactersStaysValidAtEveryCutPosition) {
    // Quotes, backslashes and line feeds at every offset against the limit.
    for (std::size_t shift = 0; shift < 6; ++shift) {
        std::string raw(shift, 'x');
        while (raw.size() < 1400) {
            // These 13 characters become 17 when escaped: the backslash, both quotes and the line
            // feed take two each, the tab becomes two spaces and the carriage return goes. The
            // shift moves this pattern along by one place per round, so the limit meets different
            // parts of it.
            raw += "C:\\dir \"q\"\r\n\t";
        }
        const std::string escaped = jsonEscape(raw);
        // Makes sure that there is something to cut.
        ASSERT_GE(escaped.size(), 900u);
        const std::string message = buildRelayMessage(escaped);
        // Escapes are two characters long, so keeping them whole costs at most one character.
        EXPECT_GE(message.size(), 899u);
        EXPECT_LE(message.size(), 900u);
        EXPECT_TRUE(testjson::parse(buildRelayBody(sampleJob(escaped))).has_value()) << shift;
    }
}

}  // namespace
