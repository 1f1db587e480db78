// The whole capture as the FEEDBACK button runs it, under Wine: a real owner window, the
// modal message box answered from a watcher thread with real clicks, the files in a temporary
// APPDATA, the clipboard read back, and the relay notice at the recording servers.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture_fixture.h"
#include "diagnostics/feedback_texts.h"
#include "diagnostics/relay_request.h"
#include "diagnostics/win32/diagnostic_capture.h"
#include "diagnostics/win32/frame_pixels.h"
#include "json_reader.h"
#include "message_box_watcher.h"
#include "platform/file_io.h"
#include "platform/wide_text.h"
#include "profile_folder.h"
#include "recorded_requests.h"
#include "state/state_snapshot.h"

namespace {

namespace fs = std::filesystem;
using feedbacktest::recordedRequests;
using testjson::Value;

// Runs captureDiagnosticReport from end to end and checks each trace it leaves: message box,
// report, screenshot, log, clipboard, cooldown file and recorded requests. The Capture fixture
// supplies the profile folder, an owner window, the expected report id and the relay port. Its
// press() starts a watcher, runs the blocking capture and waits for the background threads, after
// which the checks may read files and servers. The clock value is fixed, so ids and cooldown
// arithmetic are predictable. VZ_DEVELOPER_DRIVE splits the Capture tests: one needs it, the
// others skip when it is set.
constexpr std::int64_t now = 1'797'000'000;
constexpr int frameWidth = 1080;
constexpr int frameHeight = 680;

std::string clipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) {
        // A marker instead of an empty text lets a failed comparison show that the clipboard could
        // not be opened.
        return "<clipboard busy>";
    }
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            // The handle stays the clipboard's property, so the text is copied while it is locked
            // and before CloseClipboard, and the handle is not freed.
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::string snapshotJson() {
    float values[parameterCount];
    for (int i = 0; i < parameterCount; ++i) {
        // The values depend on the index alone (0.50, 0.51, 0.52 and so on), so a second call
        // gives the same JSON. The clipboard check relies on this when it rebuilds the text that
        // request() passed in.
        values[i] = 0.5f + static_cast<float>(i) / 100.0f;
    }
    return buildStateSnapshotJson({"VevovuZezarod", "3.1.0", 44100.0f, "Mastering Wide Silk", values});
}

// A frame drawn with GDI into a 32-bit top-down section, as the editor composes its layer.
struct DrawnFrame {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;

    DrawnFrame() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = frameWidth;
        // A negative height makes the section top-down, with row 0 first in memory.
        info.bmiHeader.biHeight = -frameHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = SelectObject(dc, bitmap);
        const RECT all{0, 0, frameWidth, frameHeight};
        fill(all, RGB(0x12, 0x14, 0x1A));
        fill({40, 40, 520, 200}, RGB(0xE0, 0x40, 0x20));
        fill({600, 400, 1080, 680}, RGB(0x20, 0xC0, 0x90));
        // FillRect leaves out the right and bottom edges, so this covers row 679 alone. A picture
        // shifted or flipped by a row would lose it.
        fill({0, 679, 1080, 680}, RGB(0xFF, 0xFF, 0x00));   // the bottom row
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
        TextOutW(dc, 60, 60, L"FEEDBACK", 8);
        // GDI may batch drawing calls. Flushing completes them before the section's pixels are
        // read.
        GdiFlush();
    }
    ~DrawnFrame() {
        // A bitmap cannot be deleted while it is selected into a device context, so the earlier
        // one goes back first.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void fill(RECT r, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
};

// A visible top-level window of another process with this title, waited for.
HWND waitForOtherProcessWindow(const wchar_t* title, int timeoutMs) {
    struct Search {
        const wchar_t* title;
        HWND found = nullptr;
    } search{title};
    // Polls every 50 ms and gives nullptr once the time is used up. A caller expecting no window
    // therefore waits the full time: 1500 ms is 30 rounds.
    for (int waited = 0; waited < timeoutMs && search.found == nullptr; waited += 50) {
        Sleep(50);
        EnumWindows(
            [](HWND window, LPARAM context) -> BOOL {
                // The callback captures nothing, as EnumWindows takes a plain function pointer, so
                // the search data travels through the LPARAM.
                auto* s = reinterpret_cast<Search*>(context);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                wchar_t text[256] = {};
                GetWindowTextW(window, text, 256);
                if (process != GetCurrentProcessId() && IsWindowVisible(window) && std::wstring(text) == s->title) {
                    s->found = window;
                    // FALSE ends the enumeration at the first match, and the filled found then
                    // ends the polling loop too.
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
    }
    return search.found;
}

LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

struct OwnerWindow {
    HWND window = nullptr;
    OwnerWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ownerProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VzFeedbackTestHost";
        // The class stays registered until the process ends, so in later tests this call fails and
        // the window is created from the earlier registration. The result is therefore not
        // checked.
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"VzFeedbackTestHost", L"Test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                                 1100, 720, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetForegroundWindow(window);
        // The owner must hold the focus before the capture, or the later GetFocus checks could not
        // show that it came back after the box closed.
        SetFocus(window);
    }
    ~OwnerWindow() { DestroyWindow(window); }
};

struct Capture : testing::Test {
    testhost::ProfileFolder profile;
    OwnerWindow owner;
    // Built from the same plugin name and time that request() passes on, so the expected file
    // names follow without reading the result first.
    std::string id = feedbacktest::localReportId("VevovuZezarod", now);
    int relayPort = feedbacktest::serverPort("VZ_RELAY_PORT").value_or(0);

    void SetUp() override {
        ASSERT_NE(owner.window, nullptr);
        // Port 0 stands for a missing variable. A fatal failure in SetUp keeps the test body from
        // running.
        ASSERT_NE(relayPort, 0) << "run through relay_servers.py";
        for (const char* server : {"relay", "slow", "dashboard"}) {
            // The recordings outlast a single test, so they are emptied here for the counts below
            // to start from zero.
            feedbacktest::clearRecorded(server);
        }
    }
    // An empty relayUrl means no relay, and a null frame means no picture. The frame is passed as
    // a pointer, so the caller's object has to outlive the capture.
    CaptureRequest request(std::string relayUrl, const FramePixels* frame = nullptr) const {
        CaptureRequest r;
        r.pluginName = "VevovuZezarod";
        r.pluginVersion = "3.1.0";
        r.frame = frame;
        r.stateJson = snapshotJson();
        r.relayUrl = std::move(relayUrl);
        r.nowSeconds = now;
        return r;
    }
    // One FEEDBACK press answered with `answer`; waits for its relay thread.
    feedbacktest::SeenMessageBox press(const CaptureRequest& r, int answer, fs::path picture = {}) {
        // The watcher has to be running before the capture starts, because the modal box blocks
        // this thread until somebody answers it.
        feedbacktest::MessageBoxWatcher watcher(L"Velora Feedback Shield", answer, std::move(picture));
        captureDiagnosticReport(owner.window, r);
        const feedbacktest::SeenMessageBox seen = watcher.result();
        EXPECT_TRUE(seen.found);
        EXPECT_TRUE(seen.closedByClick);
        // The relay request runs on its own thread. Without this wait the checks could look at the
        // recordings too early, and the thread could run on into the next test.
        EXPECT_TRUE(feedbacktest::waitForFeedbackThreads(20000));
        return seen;
    }
    fs::path feedback() const { return profile.root / "VeloraAudio" / "Feedback"; }
    fs::path cooldownFile() const { return profile.root / "VeloraAudio" / "feedback_cooldown.dat"; }
};

TEST_F(Capture, FeedbackWritesReportScreenshotLogAndClipboardThenAsks) {
    // With the developer drive present the capture writes to the inbox there instead of the
    // profile folder, so the paths checked below would not apply.
    if (std::getenv("VZ_DEVELOPER_DRIVE") != nullptr) {
        GTEST_SKIP() << "runs without a developer drive";
    }
    feedbacktest::writeShieldLog(profile.root, feedbacktest::shieldLogFixture(5000));
    // The editor's path: its layer is read back through GDI, then captured.
    DrawnFrame drawn;
    const CopiedFrame copied = copyFramePixels(drawn.bitmap, drawn.dc);
    ASSERT_EQ(copied.frame.width, frameWidth);
    ASSERT_EQ(copied.frame.height, frameHeight);
    const FramePixels frame = copied.frame;
    // The picture of the box is left in the test's folder, to be looked at.
    const feedbacktest::SeenMessageBox seen =
        press(request(feedbacktest::serverUrl(relayPort), &frame), IDNO, "feedback-message-box.png");
    EXPECT_TRUE(seen.pictureSaved);

    // The message box: owned by the editor, information icon, Yes and No. (Wine 8 does not
    // mark a message box asked for with MB_TOPMOST as topmost, so that is not checked here.)
    const std::string wantMessage =
        "VELORA AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n"
        "\xE2\x9C\x93 Full plugin state, telemetry & UI screenshot captured!\n"
        "\xE2\x9C\x93 Diagnostic summary COPIED TO CLIPBOARD (Ctrl+V ready)!\n"
        "\xE2\x9C\x93 Diagnostic ping sent privately to Velora Audio Engineering (12h rate-limited).\n"
        "\xE2\x80\xA2 Report ID: " + id + "\n"
        "\xE2\x80\xA2 Saved to:  %APPDATA%\\VeloraAudio\\Feedback\\reports\\" + id + ".json\n\n"
        "Open your local Reports folder now?\n"
        "\xE2\x80\xA2 [YES] : Open Local Reports Folder\n"
        "\xE2\x80\xA2 [NO]  : Return to DAW";
    EXPECT_EQ(seen.text, widen(wantMessage));
    EXPECT_EQ(seen.owner, owner.window);
    EXPECT_TRUE(seen.hasYesAndNo);
    EXPECT_TRUE(seen.hasIcon);
    // GetFocus sees only windows of the calling thread, which is the one that created the owner.
    EXPECT_EQ(GetFocus(), owner.window);

    // The report: valid JSON with the snapshot embedded and the log's tail escaped.
    const fs::path reportPath = feedback() / "reports" / (id + ".json");
    const std::string reportText = readWholeFile(reportPath).value_or("");
    const auto report = testjson::parse(reportText);
    ASSERT_TRUE(report.has_value()) << reportText;
    EXPECT_EQ(report->member("id")->text, id);
    EXPECT_EQ(report->member("screenshot")->text, "screenshots/" + id + ".bmp");
    EXPECT_EQ(report->member("state")->member("preset")->text, "Mastering Wide Silk");
    // The report carries the last 1200 characters of the log: 5000 - 1200 = 3800. The clipboard
    // check further down uses 4760, as the summary keeps only 240.
    const std::string tail = feedbacktest::shieldLogFixture(5000).substr(3800);
    EXPECT_EQ(report->member("host_shield_log")->text, feedbacktest::printablePart(tail));

    // The screenshot: the frame's pixels at a few points, rows bottom-up.
    const std::string bmp = readWholeFile(feedback() / "screenshots" / (id + ".bmp")).value_or("");
    // 54 bytes are the 14-byte file header and the 40-byte info header. At 3 bytes a pixel a row
    // takes 3240 bytes, already a multiple of 4, so no row padding enters the sum. Another frame
    // width could need it.
    ASSERT_EQ(bmp.size(), 54u + 3u * frameWidth * frameHeight);
    struct Point {
        int x, y;
    };
    for (const Point p : {Point{0, 0}, Point{100, 100}, Point{700, 500}, Point{1079, 679}, Point{62, 66}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        // The expected colour is read back from the drawing, so the point within the caption does
        // not depend on how the font is rendered.
        const COLORREF want = GetPixel(drawn.dc, p.x, p.y);
        // The last picture row comes first in the file. Point (1079, 679) lies at 54 + 0 + 3237 =
        // 3291, and (0, 0) at 54 + 679 * 3240 = 2200014.
        const std::size_t at = 54 + static_cast<std::size_t>(frameHeight - 1 - p.y) * 3 * frameWidth + 3 * p.x;
        // A 24-bit bitmap stores each pixel as blue, green, red.
        EXPECT_EQ(static_cast<unsigned char>(bmp[at]), GetBValue(want));
        EXPECT_EQ(static_cast<unsigned char>(bmp[at + 1]), GetGValue(want));
        EXPECT_EQ(static_cast<unsigned char>(bmp[at + 2]), GetRValue(want));
    }
    // Makes sure the source really has the yellow bottom row, since comparing two blank pictures
    // would pass as well.
    EXPECT_EQ(GetPixel(drawn.dc, 1079, 679), RGB(0xFF, 0xFF, 0x00));

    // The log line and the clipboard.
    const std::string log = readWholeFile(feedback() / "FEEDBACK_LOG.md").value_or("");
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(log.rfind("| ", 0), 0u);
    // The row builder ends its line with \n alone, while the file on disk must hold \r\n.
    EXPECT_NE(log.find("| [screenshots/" + id + ".bmp](screenshots/" + id + ".bmp) | [View JSON](reports/" + id +
                       ".json) |\r\n"),
              std::string::npos);
    const std::string clipboard = clipboardText();
    EXPECT_EQ(clipboard.rfind("### Velora Audio Diagnostic Report (`" + id + "`)\n", 0), 0u) << clipboard;
    EXPECT_NE(clipboard.find("- **Local Report File**: `" + reportPath.string() + "`\n"), std::string::npos);
    EXPECT_NE(clipboard.find("- **Host Shield Log**: `" + feedbacktest::shieldLogFixture(5000).substr(4760) + "`\n"),
              std::string::npos);
    // The snapshot is expected whole, which holds while it has at most 1400 characters. A longer
    // one would be cut and followed by a note.
    EXPECT_NE(clipboard.find("```json\n" + snapshotJson() + "\n```\n</details>\n"), std::string::npos);

    // The relay notice, once, and the 12-hour period started.
    const auto requests = recordedRequests("relay");
    // Fatal, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "POST /v1/feedback HTTP/1.1");
    const auto body = testjson::parse(requests[0].body);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->member("id")->text, id);
    // The value differs between machines, so only its length is checked.
    EXPECT_EQ(body->member("machine_id")->text.size(), 24u);
    // The file holds the capture's own nowSeconds and not the time at which the request went out.
    EXPECT_EQ(readWholeFile(cooldownFile()).value_or(""), std::to_string(now) + "\r\n");
    EXPECT_TRUE(recordedRequests("dashboard").empty());
    EXPECT_EQ(waitForOtherProcessWindow(L"reports", 1500), nullptr) << "No opened the folder";
}

TEST(FramePixels, NothingToReadGivesNoFrame) {
    EXPECT_EQ(copyFramePixels(nullptr, nullptr).frame.argb, nullptr);
    // With a valid device context the missing bitmap alone must be enough to give no frame.
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(copyFramePixels(nullptr, dc).frame.argb, nullptr);
    DeleteDC(dc);
}

TEST_F(Capture, YesOpensTheReportsFolderAndFocusComesBack) {
    if (std::getenv("VZ_DEVELOPER_DRIVE") != nullptr) {
        GTEST_SKIP() << "runs without a developer drive";
    }
    const feedbacktest::SeenMessageBox seen = press(request(""), IDYES);
    // The shell shows the folder in a window of its own process, named after the folder.
    // It is left open: under Wine, closing it made the next test program's windows fail to
    // appear. The session's end stops it.
    EXPECT_NE(waitForOtherProcessWindow(L"reports", 10000), nullptr);
    // Without a relay address the box must not claim that a ping was sent.
    EXPECT_NE(seen.text.find(L"\u2022 Diagnostics saved locally & ready to paste anywhere with Ctrl+V.\n"),
              std::wstring::npos);
    EXPECT_EQ(GetFocus(), owner.window);
    EXPECT_TRUE(fs::is_directory(feedback() / "reports"));
    // Without a relay nothing goes out, and the 12-hour period starts all the same.
    for (const char* server : {"relay", "slow", "dashboard"}) {
        EXPECT_TRUE(recordedRequests(server).empty()) << server;
    }
    EXPECT_EQ(readWholeFile(cooldownFile()).value_or(""), std::to_string(now) + "\r\n");
}

TEST_F(Capture, WithoutAnOwnerTheActiveWindowOwnsTheBox) {
    if (std::getenv("VZ_DEVELOPER_DRIVE") != nullptr) {
        GTEST_SKIP() << "runs without a developer drive";
    }
    // With a null owner the capture has to find a window itself, so the one it should pick is made
    // active first. press() is not used here because it passes the owner.
    SetActiveWindow(owner.window);
    feedbacktest::MessageBoxWatcher watcher(L"Velora Feedback Shield", IDNO);
    captureDiagnosticReport(nullptr, request(""));
    const feedbacktest::SeenMessageBox seen = watcher.result();
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.owner, owner.window);
    EXPECT_EQ(GetFocus(), owner.window);
    EXPECT_TRUE(feedbacktest::waitForFeedbackThreads(20000));
}

TEST_F(Capture, CooldownFileDecidesWhetherTheRelayHearsOfIt) {
    if (std::getenv("VZ_DEVELOPER_DRIVE") != nullptr) {
        GTEST_SKIP() << "runs without a developer drive";
    }
    struct Case {
        const char* name;
        std::string file;
        bool sent;
        const wchar_t* status;
    };
    // Unreadable, zero and negative contents count as no earlier ping. After 11 h 59 min, 43140 of
    // 43200 seconds have passed, so 60 remain and the box says 0h 1m. At exactly 12 h the ping
    // goes out again, so the limit itself no longer blocks.
    const Case cases[] = {
        {"zero", "0\n", true, L"Diagnostic ping sent privately"},
        {"negative", "-42\n", true, L"Diagnostic ping sent privately"},
        {"text", "soon\n", true, L"Diagnostic ping sent privately"},
        {"11 h 59 min ago", std::to_string(now - (11 * 3600 + 59 * 60)) + "\n", false, L"next auto-send in 0h 1m)\n"},
        {"exactly 12 h ago", std::to_string(now - 12 * 3600) + "\n", true, L"Diagnostic ping sent privately"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one relay recording, so it is emptied before each press.
        feedbacktest::clearRecorded("relay");
        fs::create_directories(cooldownFile().parent_path());
        writeWholeFile(cooldownFile(), c.file);
        const feedbacktest::SeenMessageBox seen = press(request(feedbacktest::serverUrl(relayPort)), IDNO);
        EXPECT_NE(seen.text.find(c.status), std::wstring::npos);
        EXPECT_EQ(recordedRequests("relay").size(), c.sent ? 1u : 0u);
        // A blocked capture leaves the file exactly as it was. Rewriting it would restart the
        // period at every press.
        EXPECT_EQ(readWholeFile(cooldownFile()).value_or(""), c.sent ? std::to_string(now) + "\r\n" : c.file);
    }
}

// Run with a D: drive whose DevScratch folder switches developer mode on.
TEST_F(Capture, DeveloperModeWritesToTheInboxAndFeedsTheDashboardDuringTheCooldown) {
    const char* drive = std::getenv("VZ_DEVELOPER_DRIVE");
    if (drive == nullptr) {
        GTEST_SKIP() << "needs the developer drive of relay_servers.py --developer-drive";
    }
    // The capture contacts the dashboard at the fixed port 7865. If the recording server had to
    // take another port, the dashboard checks are skipped at the end, after the rest has been
    // verified.
    const bool dashboard = feedbacktest::serverPort("VZ_DASHBOARD_PORT").value_or(0) == 7865;
    // The period is running: the relay must not hear of this capture, the dashboard must.
    fs::create_directories(cooldownFile().parent_path());
    // One minute of the period has passed, so 43200 - 60 = 43140 seconds remain, shown as 11h 59m.
    writeWholeFile(cooldownFile(), std::to_string(now - 60) + "\n");
    const feedbacktest::SeenMessageBox seen =
        press(request(feedbacktest::serverUrl(relayPort)), IDNO, "feedback-message-box-developer.png");
    EXPECT_TRUE(seen.pictureSaved);

    // The test reaches the inbox through the path in the variable, while the capture names it by
    // drive letter, as the clipboard check shows. Both must lead to the same folder.
    const fs::path inbox = feedbacktest::fromHostPath(drive) / "DevScratch" / "feedback_inbox";
    const auto report = testjson::parse(readWholeFile(inbox / "reports" / (id + ".json")).value_or(""));
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->member("id")->text, id);
    EXPECT_TRUE(fs::exists(inbox / "FEEDBACK_LOG.md"));
    EXPECT_TRUE(fs::is_directory(inbox / "screenshots"));
    EXPECT_TRUE(fs::is_directory(profile.root / "VeloraAudio"));
    // The inbox replaces the profile's Feedback folder. The cooldown file still lives under the
    // profile.
    EXPECT_FALSE(fs::exists(feedback()));
    EXPECT_NE(clipboardText().find("- **Local Report File**: `d:\\DevScratch\\feedback_inbox\\reports\\" + id + ".json`"),
              std::string::npos);

    EXPECT_EQ(seen.text.rfind(L"VELORA AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n\u2713 Plugin state snapshot", 0), 0u);
    EXPECT_NE(seen.text.find(L"next auto-send in 11h 59m)\n"), std::wstring::npos);
    EXPECT_NE(seen.text.find(L"\u2022 Saved to:  feedback_inbox\\reports\\" + widen(id) + L".json\n\n"
                             L"Open local Reports folder & Dashboard now?\n"),
              std::wstring::npos);

    EXPECT_TRUE(recordedRequests("relay").empty());
    if (!dashboard) {
        GTEST_SKIP() << "the dashboard's port 7865 was taken on this machine";
    }
    const auto requests = recordedRequests("dashboard");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "POST /api/submit HTTP/1.1");
    const auto body = testjson::parse(requests[0].body);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->member("id")->text, id);
}

}  // namespace
