// The file-writing half of a capture, against a temporary profile folder: the report JSON
// (read back with a JSON reader), the screenshot, the log line, the summary and the 12-hour
// check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture_fixture.h"
#include "diagnostics/bitmap_file.h"
#include "diagnostics/report_capture.h"
#include "json_reader.h"
#include "platform/file_io.h"
#include "profile_folder.h"
#include "state/state_snapshot.h"

namespace {

namespace fs = std::filesystem;
using testjson::Value;

// A fixed time, so that captures within a test share an identifier and the 12-hour sums come out
// exactly.
constexpr std::int64_t now = 1'797'000'000;

std::string snapshotJson() {
    float values[parameterCount];
    for (int i = 0; i < parameterCount; ++i) {
        // Gives the parameters different values, from 0 up to just below 1.
        values[i] = static_cast<float>(i) / parameterCount;
    }
    return buildStateSnapshotJson({"VevovuZezarod", "3.1.0", 48000.0f, "Wide Master", values});
}

// Only the pointer to the frame is stored, so the frame and its pixels must outlive the request.
// No relay address is set here; the test that needs one adds it.
CaptureRequest request(std::string stateJson, const FramePixels* frame = nullptr) {
    CaptureRequest r;
    r.pluginName = "VevovuZezarod";
    r.pluginVersion = "3.1.0";
    r.frame = frame;
    r.stateJson = std::move(stateJson);
    r.nowSeconds = now;
    return r;
}

std::string readText(const fs::path& path) { return readWholeFile(path).value_or("<missing>"); }
Value parsedReport(const CaptureOutcome& outcome) {
    const std::string text = readText(outcome.reportPath);
    auto parsed = testjson::parse(text);
    // An EXPECT, because the fatal ASSERT macros work only in functions that return void.
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(Value{});
}

// The test framework builds a new fixture for each test, so reports, log lines and the 12-hour
// period do not carry over from one test to the next.
struct Capture : testing::Test {
    testhost::ProfileFolder profile;
    fs::path feedback() const { return profile.root / "VeloraAudio" / "Feedback"; }
    std::string id = feedbacktest::localReportId("VevovuZezarod", now);
};

TEST_F(Capture, WritesReportScreenshotAndLogLineWithTheSnapshotEmbedded) {
    std::vector<std::uint32_t> pixels(1080 * 680, 0xFF102030u);
    // One differing corner pixel, so that a flipped or mirrored picture would not match.
    pixels[0] = 0xFFAABBCCu;
    const FramePixels frame{1080, 680, pixels.data()};
    const std::string state = snapshotJson();
    const CaptureOutcome outcome = writeDiagnosticReport(request(state, &frame), false);

    EXPECT_EQ(outcome.facts.reportId, id);
    EXPECT_EQ(outcome.root, feedback());
    EXPECT_EQ(outcome.reportPath, feedback() / "reports" / (id + ".json"));
    EXPECT_TRUE(outcome.reportWritten);
    EXPECT_TRUE(outcome.logWritten);
    // The pixel layout has its own tests; here it matters that the encoded frame arrives whole
    // under the right name.
    EXPECT_EQ(readText(feedback() / "screenshots" / (id + ".bmp")), encodeBitmap(frame));

    const Value report = parsedReport(outcome);
    const char* order[] = {"id", "timestamp", "plugin", "version", "category", "host", "message",
                           "screenshot", "host_shield_log", "state"};
    // The parser keeps members in file order, so the loop checks the order as well as the names.
    // The size check is fatal because the loop indexes by it.
    ASSERT_EQ(report.members.size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(report.members[i].first, order[i]);
    }
    EXPECT_EQ(report.member("id")->text, id);
    EXPECT_EQ(report.member("timestamp")->text, outcome.facts.timestamp);
    EXPECT_EQ(report.member("host")->text, "VST2 Host");
    // The path is relative to the feedback folder and uses a forward slash.
    EXPECT_EQ(report.member("screenshot")->text, "screenshots/" + id + ".bmp");
    // This profile has no shield log, and the report says so in words instead of leaving the field
    // empty.
    EXPECT_EQ(report.member("host_shield_log")->text, "None (Zero Faults)");
    const Value* embedded = report.member("state");
    // The state has to be embedded as an object, not as a quoted string.
    ASSERT_EQ(embedded->kind, Value::Kind::object);
    EXPECT_EQ(embedded->member("preset")->text, "Wide Master");
    EXPECT_EQ(embedded->members.size(), 4u + parameterCount);
    // Parsing alone would not show a reformatted state, so the text itself is looked up, as the
    // last member before the closing brace.
    EXPECT_NE(readText(outcome.reportPath).find(feedbacktest::asTextFile("  \"state\": " + state + "\n}\n")),
              std::string::npos);

    // The whole file is compared: a new log holds this one line and no heading.
    EXPECT_EQ(readText(feedback() / "FEEDBACK_LOG.md"),
              feedbacktest::asTextFile("| " + outcome.facts.timestamp + " | **VevovuZezarod** v3.1.0 | `BUG REPORT` | Diagnostics snapshot captured | [screenshots/" +
                  id + ".bmp](screenshots/" + id + ".bmp) | [View JSON](reports/" + id + ".json) |\n"));
    // The summary is clipboard text, so its plain line feeds are not converted as those of the
    // files are.
    EXPECT_NE(outcome.clipboardSummary.find("- **Local Report File**: `" + pathText(outcome.reportPath) + "`\n"),
              std::string::npos);
    EXPECT_NE(outcome.clipboardSummary.find("```json\n" + state + "\n```\n"), std::string::npos);
}

TEST_F(Capture, NoFrameAndAnEmptyState) {
    const CaptureOutcome outcome = writeDiagnosticReport(request(""), false);
    EXPECT_FALSE(fs::exists(feedback() / "screenshots" / (id + ".bmp")));
    // The folder is made even when there is no picture to put in it.
    EXPECT_TRUE(fs::is_directory(feedback() / "screenshots"));
    const Value report = parsedReport(outcome);
    EXPECT_EQ(report.member("screenshot")->text, "None");
    // An empty state is written as {}, which keeps the report valid JSON. The clipboard block
    // further down stays empty instead.
    EXPECT_EQ(report.member("state")->kind, Value::Kind::object);
    EXPECT_TRUE(report.member("state")->members.empty());
    EXPECT_NE(readText(outcome.reportPath).find(feedbacktest::asTextFile("  \"state\": {}\n}\n")), std::string::npos);
    EXPECT_NE(readText(feedback() / "FEEDBACK_LOG.md").find("| Diagnostics snapshot captured | None | [View JSON]"),
              std::string::npos);
    EXPECT_NE(outcome.clipboardSummary.find("```json\n\n```\n</details>\n"), std::string::npos);
}

TEST_F(Capture, LongShieldLogWithQuotesTabsLineEndsAndNonAsciiBytes) {
    const std::string log = feedbacktest::shieldLogFixture(5000);
    feedbacktest::writeShieldLog(profile.root, log);
    const CaptureOutcome outcome = writeDiagnosticReport(request(snapshotJson()), false);
    // The capture keeps the last 1200 bytes, here those from 3800 on. The cut is by bytes and may
    // fall inside a record or a character.
    const std::string tail = log.substr(5000 - 1200);
    // The facts hold the raw bytes; escaping shows only in the report.
    EXPECT_EQ(outcome.facts.shieldLog, tail);
    const Value report = parsedReport(outcome);
    // Escaping and parsing together lose exactly what printablePart drops.
    EXPECT_EQ(report.member("host_shield_log")->text, feedbacktest::printablePart(tail));
    // One line of printable ASCII: the carriage returns, tabs and other bytes are gone.
    const std::string file = readText(outcome.reportPath);
    const std::size_t start = file.find("  \"host_shield_log\"");
    // The log's own line feeds are written as a backslash and an n, so the first real line end
    // closes the field.
    const std::string line = file.substr(start, file.find(feedbacktest::lineEnd, start) - start);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_EQ(line.find('\t'), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    for (const char c : line) {
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    }
    // The clipboard shows the raw text, its last 240 characters.
    EXPECT_NE(outcome.clipboardSummary.find("- **Host Shield Log**: `" + log.substr(5000 - 240) + "`\n\n"),
              std::string::npos);
}

TEST_F(Capture, LongStateIsWholeInTheFileAndCutOnTheClipboard) {
    const std::string state = feedbacktest::stateOfLength(2000);
    const CaptureOutcome outcome = writeDiagnosticReport(request(state), false);
    const Value report = parsedReport(outcome);
    // The 11 characters are the wrapper around the blob: nine before it and two after.
    EXPECT_EQ(report.member("state")->member("blob")->text.size(), 2000u - 11u);
    EXPECT_NE(readText(outcome.reportPath).find(state), std::string::npos);
    // The clipboard takes the first 1400 characters and then names the file that holds the rest.
    EXPECT_NE(outcome.clipboardSummary.find("```json\n" + state.substr(0, 1400) + "\n... [Full JSON saved in " + id +
                                            ".json]\n```\n"),
              std::string::npos);
}

TEST_F(Capture, TwoCapturesInOneSecondShareTheIdentifier) {
    // Two colours, to tell which of the pictures is on disk at the end.
    std::vector<std::uint32_t> first(4 * 3, 0xFF0000FFu), second(4 * 3, 0xFFFF0000u);
    const FramePixels frameA{4, 3, first.data()}, frameB{4, 3, second.data()};
    const CaptureOutcome a = writeDiagnosticReport(request("{\"n\":1}", &frameA), false);
    // With the same second comes the same identifier, so this capture replaces the first one's
    // report and screenshot, while the log gains a second line.
    const CaptureOutcome b = writeDiagnosticReport(request("{\"n\":2}", &frameB), false);
    EXPECT_EQ(a.facts.reportId, b.facts.reportId);
    EXPECT_EQ(parsedReport(b).member("state")->member("n")->text, "2");
    EXPECT_EQ(readText(feedback() / "screenshots" / (id + ".bmp")), encodeBitmap(frameB));
    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(feedback() / "reports")) {
        reports.push_back(entry.path());
    }
    EXPECT_EQ(reports.size(), 1u);
    // One line serves for both captures, since the state and the pixels do not appear in it.
    const std::string line = buildFeedbackLogLine(b.facts);
    EXPECT_EQ(readText(feedback() / "FEEDBACK_LOG.md"), feedbacktest::asTextFile(line + line));
    // The first capture started the 12-hour period; the second is inside it.
    EXPECT_TRUE(a.sendAllowed);
    EXPECT_FALSE(b.sendAllowed);
    // No time has passed between the two, so the full period remains.
    EXPECT_EQ(b.remainingSeconds, 43200);
}

TEST_F(Capture, MessageTellsTheRelayStatus) {
    CaptureRequest r = request("");
    r.relayUrl = "http://127.0.0.1:9/";
    const CaptureOutcome sent = writeDiagnosticReport(r, false);
    EXPECT_NE(sent.messageText.find("Diagnostic ping sent privately"), std::string::npos);
    EXPECT_NE(sent.messageText.find("Report ID: " + id + "\n"), std::string::npos);
    // 43140 seconds after the first capture, which started the period, 60 seconds are left: "0h
    // 1m".
    r.nowSeconds = now + 12 * 3600 - 60;
    const CaptureOutcome later = writeDiagnosticReport(r, false);
    EXPECT_NE(later.messageText.find("next auto-send in 0h 1m)\n"), std::string::npos);
    // The job combines the request, the outcome of the later capture and a machine identifier
    // given by the caller, so it carries the refusal along.
    const DiagnosticJob job = diagnosticJobFor(r, later, "0123456789abcdef01234567");
    EXPECT_EQ(job.relayUrl, r.relayUrl);
    EXPECT_EQ(job.sendAllowed, 0);
    EXPECT_EQ(job.host, "VST2 Host");
    EXPECT_EQ(job.escapedLog, "None (Zero Faults)");
}

TEST_F(Capture, WithoutAProfileFolderNothingIsWrittenAnywhere) {
    // The folder made by the fixture still exists, so it can be checked for stray files below.
    testhost::ProfileFolder::pointAt(nullptr);
    // With an empty root, joined paths such as "reports" would be relative and land in the working
    // directory, so that is checked too.
    const fs::path cwd = fs::current_path();
    const CaptureOutcome outcome = writeDiagnosticReport(request("{}"), false);
    EXPECT_TRUE(outcome.root.empty());
    EXPECT_FALSE(outcome.reportWritten);
    EXPECT_FALSE(outcome.logWritten);
    // Shorter than the text for a profile without a log: here there was no place to look for one.
    EXPECT_EQ(outcome.facts.shieldLog, "None");
    // With no place to keep the time of the last send, the 12-hour check does not hold one back.
    EXPECT_TRUE(outcome.sendAllowed);
    EXPECT_FALSE(outcome.messageText.empty());
    EXPECT_TRUE(fs::is_empty(profile.root));
    EXPECT_FALSE(fs::exists(cwd / "reports"));
    EXPECT_FALSE(fs::exists(cwd / "VeloraAudio"));
}

}  // namespace
