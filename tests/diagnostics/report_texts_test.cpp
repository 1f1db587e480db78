// The report JSON, the log line, the clipboard summary and the message texts.
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/report_texts.h"
#include "json_reader.h"

namespace {

// Pins the exact wording of the texts a diagnostics capture produces: report id, timestamp, JSON
// report, log row, clipboard summary, relay status and message box. sampleFacts() supplies one set
// of fixed facts, and the tests hand it to the builders, changed in a field or two where another
// branch is wanted, then compare the returned strings. The tests share no state and use no files,
// clock or windows, so they can run in any order. A change of wording in a builder has to be
// matched here.
ReportFacts sampleFacts() {
    ReportFacts facts;
    facts.reportId = "VevovuZezarod_20261216_153045";
    facts.timestamp = "2026-12-16 15:30:45";
    facts.pluginName = "VevovuZezarod";
    facts.pluginVersion = "3.1.0";
    facts.screenshotRef = "screenshots/VevovuZezarod_20261216_153045.bmp";
    facts.shieldLog = "None (Zero Faults)";
    facts.escapedLog = "None (Zero Faults)";
    facts.stateJson = "{\"plugin\":\"VevovuZezarod\",\"p0\":0.25}";
    return facts;
}

TEST(ReportTexts, IdentifierAndTimestampFromLocalTime) {
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 stand for December 2026. Day,
    // hour, minute and second are single digits to exercise the zero padding: 5, 3 and 9 must come
    // out as 050309 in the id and 05:03:09 in the timestamp.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 6;
    local.tm_hour = 5;
    local.tm_min = 3;
    local.tm_sec = 9;
    EXPECT_EQ(reportIdFor("VevovuZezarod", local), "VevovuZezarod_20261206_050309");
    EXPECT_EQ(timestampFor(local), "2026-12-06 05:03:09");
}

TEST(ReportTexts, ReportJsonLineByLine) {
    // The state is embedded as a JSON object, without quotes around it or escapes inside, while
    // the other members are quoted strings. That is why stateJson has to be valid JSON itself.
    EXPECT_EQ(buildReportJson(sampleFacts()),
              "{\n"
              "  \"id\": \"VevovuZezarod_20261216_153045\",\n"
              "  \"timestamp\": \"2026-12-16 15:30:45\",\n"
              "  \"plugin\": \"VevovuZezarod\",\n"
              "  \"version\": \"3.1.0\",\n"
              "  \"category\": \"BUG REPORT\",\n"
              "  \"host\": \"VST2 Host\",\n"
              "  \"message\": \"Diagnostics snapshot captured from in-plugin FEEDBACK button\",\n"
              "  \"screenshot\": \"screenshots/VevovuZezarod_20261216_153045.bmp\",\n"
              "  \"host_shield_log\": \"None (Zero Faults)\",\n"
              "  \"state\": {\"plugin\":\"VevovuZezarod\",\"p0\":0.25}\n"
              "}\n");
    ReportFacts empty = sampleFacts();
    // An empty state must become {}, because a member with nothing after its colon would make the
    // whole report unparsable.
    empty.stateJson.clear();
    const std::string json = buildReportJson(empty);
    EXPECT_NE(json.find("\n  \"state\": {}\n}\n"), std::string::npos);
    const auto parsed = testjson::parse(json);
    // Stops the test here if parsing failed, since the lines below dereference the result.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->member("state")->kind, testjson::Value::Kind::object);
    EXPECT_TRUE(parsed->member("state")->members.empty());
}

TEST(ReportTexts, LogLineLinksTheScreenshotOnlyWhenThereIsOne) {
    ReportFacts facts = sampleFacts();
    EXPECT_EQ(buildFeedbackLogLine(facts),
              "| 2026-12-16 15:30:45 | **VevovuZezarod** v3.1.0 | `BUG REPORT` | Diagnostics snapshot captured | "
              "[screenshots/VevovuZezarod_20261216_153045.bmp](screenshots/VevovuZezarod_20261216_153045.bmp) | "
              "[View JSON](reports/VevovuZezarod_20261216_153045.json) |\n");
    // The literal "None" marks a capture without a picture. It appears as plain text in the
    // column, so the row keeps its number of cells and has no dead link.
    facts.screenshotRef = "None";
    EXPECT_EQ(buildFeedbackLogLine(facts),
              "| 2026-12-16 15:30:45 | **VevovuZezarod** v3.1.0 | `BUG REPORT` | Diagnostics snapshot captured | "
              "None | [View JSON](reports/VevovuZezarod_20261216_153045.json) |\n");
}

TEST(ReportTexts, ClipboardSummaryWithItsCuts) {
    ReportFacts facts = sampleFacts();
    // The path is expected with its backslashes single, as the summary is Markdown and not JSON.
    EXPECT_EQ(buildClipboardSummary(facts, "C:\\P\\reports\\x.json"),
              "### Velora Audio Diagnostic Report (`VevovuZezarod_20261216_153045`)\n"
              "- **Plugin**: VevovuZezarod v3.1.0\n"
              "- **Timestamp**: 2026-12-16 15:30:45\n"
              "- **Host**: VST2 Host\n"
              "- **Local Report File**: `C:\\P\\reports\\x.json`\n"
              "- **Host Shield Log**: `None (Zero Faults)`\n"
              "\n"
              "**Describe what happened:**\n"
              "(Write a brief note here)\n"
              "\n"
              "<details><summary>Telemetry State Snapshot</summary>\n"
              "\n"
              "```json\n"
              "{\"plugin\":\"VevovuZezarod\",\"p0\":0.25}\n"
              "```\n"
              "</details>\n");

    struct Case {
        std::size_t logChars, stateChars;
    };
    // Each limit is tried at its last uncut length and one character beyond: 240 and 241 for the
    // log, 1400 and 1401 for the state. The other two pairs cover a long text and an empty one.
    for (const Case c : {Case{240, 1400}, Case{241, 1401}, Case{1200, 2000}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.logChars << " / " << c.stateChars);
        std::string log;
        for (std::size_t i = 0; i < c.logChars; ++i) {
            // The repeating alphabet shows which end was kept. With 241 characters the leading 'a'
            // is dropped and the kept tail starts at 'b', so a cut at the wrong end or off by one
            // does not match.
            log.push_back(static_cast<char>('a' + i % 26));
        }
        std::string state = "{";
        while (state.size() < c.stateChars) {
            state.push_back(static_cast<char>('0' + state.size() % 10));
        }
        // Only shieldLog is replaced, so the summary has to take its log from there and not from
        // escapedLog.
        facts.shieldLog = log;
        // The state built above holds at least its opening brace, so the empty case needs its own
        // branch.
        facts.stateJson = c.stateChars == 0 ? "" : state;
        const std::string text = buildClipboardSummary(facts, "p");
        // The log keeps its end, where 1200 characters leave those from index 960 on. The state
        // below keeps its beginning instead and gains a note naming the full report.
        const std::string wantLog = log.size() > 240 ? log.substr(log.size() - 240) : log;
        // The backticks on both sides are part of the search, so extra characters before or after
        // the expected tail make it fail.
        EXPECT_NE(text.find("- **Host Shield Log**: `" + wantLog + "`\n\n"), std::string::npos);
        const std::string wantState = facts.stateJson.size() > 1400
                                          ? facts.stateJson.substr(0, 1400) +
                                                "\n... [Full JSON saved in VevovuZezarod_20261216_153045.json]"
                                          : facts.stateJson;
        EXPECT_NE(text.find("```json\n" + wantState + "\n```\n</details>\n"), std::string::npos);
    }
}

TEST(ReportTexts, StatusLinesAndMessages) {
    EXPECT_EQ(buildRelayStatusLine(true, true, 0),
              "\xE2\x9C\x93 Diagnostic ping sent privately to Velora Audio Engineering (12h rate-limited).\n");
    EXPECT_EQ(buildRelayStatusLine(true, false, 0),
              "\xE2\x80\xA2 Diagnostics saved locally & ready to paste anywhere with Ctrl+V.\n");
    const char* cooldown = "\xE2\x80\xA2 Remote Telemetry Cooldown: Active (1 ping / 12h per machine \xE2\x80\x94 next auto-send in ";
    // With the first flag false the second makes no difference: both calls expect the cooldown
    // line. The remaining seconds are cut down to whole minutes, so 43199 gives 11h 59m and not
    // 12h 0m.
    EXPECT_EQ(buildRelayStatusLine(false, true, 60), std::string(cooldown) + "0h 1m)\n");
    EXPECT_EQ(buildRelayStatusLine(false, false, 43199), std::string(cooldown) + "11h 59m)\n");

    // The status brings its own line break, and the report id must follow directly without a blank
    // line.
    const std::string status = "STATUS\n";
    EXPECT_EQ(buildCaptureMessage(false, status, "ID"),
              "VELORA AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n"
              "\xE2\x9C\x93 Full plugin state, telemetry & UI screenshot captured!\n"
              "\xE2\x9C\x93 Diagnostic summary COPIED TO CLIPBOARD (Ctrl+V ready)!\n"
              "STATUS\n"
              "\xE2\x80\xA2 Report ID: ID\n"
              "\xE2\x80\xA2 Saved to:  %APPDATA%\\VeloraAudio\\Feedback\\reports\\ID.json\n\n"
              "Open your local Reports folder now?\n"
              "\xE2\x80\xA2 [YES] : Open Local Reports Folder\n"
              "\xE2\x80\xA2 [NO]  : Return to DAW");
    // The first flag selects the developer wording, which differs in its opening lines, the saved
    // path and the question. The status and the id are placed the same way in both.
    EXPECT_EQ(buildCaptureMessage(true, status, "ID"),
              "VELORA AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n"
              "\xE2\x9C\x93 Plugin state snapshot, telemetry & UI screenshot captured!\n"
              "\xE2\x9C\x93 Diagnostic summary copied to your Clipboard (Ctrl+V ready)!\n"
              "STATUS\n"
              "\xE2\x80\xA2 Report ID: ID\n"
              "\xE2\x80\xA2 Saved to:  feedback_inbox\\reports\\ID.json\n\n"
              "Open local Reports folder & Dashboard now?\n"
              "\xE2\x80\xA2 [YES] : Open Local Reports Folder\n"
              "\xE2\x80\xA2 [NO]  : Return to DAW");
}

}  // namespace
