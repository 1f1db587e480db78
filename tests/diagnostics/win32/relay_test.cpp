// The relay notice for real: the relay thread posts to servers on 127.0.0.1 that
// relay_servers.py started and that record the raw request.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture_fixture.h"
#include "diagnostics/feedback_texts.h"
#include "diagnostics/json_escape.h"
#include "diagnostics/relay_request.h"
#include "diagnostics/win32/dashboard_launch.h"
#include "diagnostics/win32/feedback_job.h"
#include "json_reader.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/plugin_module.h"
#include "recorded_requests.h"

namespace {

namespace fs = std::filesystem;
using feedbacktest::recordedRequests;
using feedbacktest::RecordedRequest;

DiagnosticJob sampleJob() {
    DiagnosticJob job;
    job.pluginName = "VevovuZezarod";
    job.pluginVersion = "3.1.0";
    job.host = feedbackText::hostName;
    job.machineId = "0123456789abcdef01234567";
    job.reportId = "VevovuZezarod_20261216_153045";
    job.escapedLog = jsonEscape(feedbacktest::shieldLogFixture(1200));
    return job;
}

int requiredPort(const char* variable) {
    const auto port = feedbacktest::serverPort(variable);
    return port.value_or(0);
}

// Runs one job on its own thread, as a capture does, and waits for the thread to finish.
void runJob(const DiagnosticJob& job) {
    startFeedbackJob(new DiagnosticJob(job));
    ASSERT_TRUE(feedbacktest::waitForFeedbackThreads(20000));
}

void expectNotice(const RecordedRequest& request, const DiagnosticJob& job, const char* path, int port) {
    const std::string body = buildRelayBody(job);
    EXPECT_EQ(request.requestLine, std::string("POST ") + path + " HTTP/1.1");
    EXPECT_NE((request.head + "\r\n").find(std::string("\r\n") + feedbackText::requestHeaders), std::string::npos)
        << request.head;
    EXPECT_EQ(request.header("User-Agent").value_or("none"), "VeloraAudioSuite/1.0");
    EXPECT_EQ(request.header("Content-Length").value_or("none"), std::to_string(body.size()));
    EXPECT_EQ(request.header("Host").value_or("none"), "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(request.body, body);
    const auto parsed = testjson::parse(request.body);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->member("id")->text, job.reportId);
    EXPECT_EQ(parsed->member("machine_id")->text, job.machineId);
}

struct Relay : testing::Test {
    int relayPort = requiredPort("VZ_RELAY_PORT");
    void SetUp() override {
        ASSERT_NE(relayPort, 0) << "run through relay_servers.py";
        for (const char* server : {"relay", "slow", "stalling", "dashboard", "opening"}) {
            feedbacktest::clearRecorded(server);
        }
    }
};

TEST_F(Relay, NoticeReachesTheRelayExactlyAtItsOwnPath) {
    const std::string base = feedbacktest::serverUrl(relayPort);
    // Whatever path the configured URL has, the notice goes to /v1/feedback on its host and port.
    for (const std::string& url : {base, base + "/", base + "/mirror/base/path", base + "/x/y?key=1#part"}) {
        SCOPED_TRACE(url);
        feedbacktest::clearRecorded("relay");
        DiagnosticJob job = sampleJob();
        job.relayUrl = url;
        job.sendAllowed = 1;
        runJob(job);
        const auto requests = recordedRequests("relay");
        ASSERT_EQ(requests.size(), 1u);
        expectNotice(requests[0], job, "/v1/feedback", relayPort);
    }
    EXPECT_EQ(std::string(feedbackText::requestHeaders).size(), 67u);
}

TEST_F(Relay, LongShieldLogIsCutTo900CharactersAndStaysValid) {
    DiagnosticJob job = sampleJob();
    job.escapedLog = std::string(1999, 'a') + "\\\"";   // an escape pair right at the end
    job.relayUrl = feedbacktest::serverUrl(relayPort);
    job.sendAllowed = 1;
    runJob(job);
    const auto requests = recordedRequests("relay");
    ASSERT_EQ(requests.size(), 1u);
    expectNotice(requests[0], job, "/v1/feedback", relayPort);
    const auto parsed = testjson::parse(requests[0].body);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->member("message")->text.size(), 900u);
}

TEST_F(Relay, DeveloperModeFeedsTheDashboardEvenWhileTheRelayWaits) {
    const int dashboardPort = requiredPort("VZ_DASHBOARD_PORT");
    if (dashboardPort != 7865) {
        GTEST_SKIP() << "the dashboard's port 7865 was taken on this machine";
    }
    DiagnosticJob job = sampleJob();
    job.relayUrl = feedbacktest::serverUrl(relayPort);
    job.sendAllowed = 0;   // inside the 12 hours
    job.developerMode = 1;
    runJob(job);
    EXPECT_TRUE(recordedRequests("relay").empty());
    const auto requests = recordedRequests("dashboard");
    ASSERT_EQ(requests.size(), 1u);
    expectNotice(requests[0], job, "/api/submit", 7865);

    // Allowed and in developer mode: one request to each.
    job.sendAllowed = 1;
    feedbacktest::clearRecorded("dashboard");
    runJob(job);
    EXPECT_EQ(recordedRequests("relay").size(), 1u);
    EXPECT_EQ(recordedRequests("dashboard").size(), 1u);
}

TEST_F(Relay, NothingToSendMeansNoNetworkWork) {
    struct Case {
        const char* name;
        std::string url;
        std::uint8_t allowed;
    };
    const Case cases[] = {
        {"no relay configured", "", 1},
        {"inside the 12 hours", feedbacktest::serverUrl(relayPort), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticJob job = sampleJob();
        job.relayUrl = c.url;
        job.sendAllowed = c.allowed;
        runJob(job);
    }
    for (const char* server : {"relay", "slow", "dashboard"}) {
        EXPECT_TRUE(recordedRequests(server).empty()) << server;
    }
}

TEST_F(Relay, UnusableRelaysEndTheThreadQuietly) {
    for (const char* url : {"not a url", "ftp://127.0.0.1/", "http://", "http://127.0.0.1:1/"}) {
        SCOPED_TRACE(url);
        DiagnosticJob job = sampleJob();
        job.relayUrl = url;
        job.sendAllowed = 1;
        runJob(job);
    }
    EXPECT_TRUE(recordedRequests("relay").empty());
}

// An https relay is spoken to with TLS from the first byte; an http one in the clear. (No
// certificate the prefix trusts is needed: the first bytes a client sends tell the two apart.)
TEST_F(Relay, HttpsRelayOpensWithATlsHandshake) {
    const int port = requiredPort("VZ_OPENING_PORT");
    ASSERT_NE(port, 0);
    struct Case {
        std::string url;
        std::string wantStart;
    };
    const Case cases[] = {
        {"https://127.0.0.1:" + std::to_string(port) + "/own/path", std::string("\x16\x03", 2)},   // TLS handshake record
        {"http://127.0.0.1:" + std::to_string(port) + "/own/path", "POST "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        feedbacktest::clearRecorded("opening");
        DiagnosticJob job = sampleJob();
        job.relayUrl = c.url;
        job.sendAllowed = 1;
        runJob(job);
        const auto openings = recordedRequests("opening");
        ASSERT_GE(openings.size(), 1u);
        EXPECT_EQ(openings[0].head.substr(0, c.wantStart.size()), c.wantStart);
    }
}

TEST(RelayTarget, SchemeHostAndPortFromTheBaseUrl) {
    struct Case {
        std::string url;
        bool valid, secure;
        std::wstring host;
        int port;
    };
    const Case cases[] = {
        {"https://relay.example.org:8443/own/path", true, true, L"relay.example.org", 8443},
        {"https://relay.example.org", true, true, L"relay.example.org", 443},
        {"http://127.0.0.1:5000/v2", true, false, L"127.0.0.1", 5000},
        {"http://127.0.0.1", true, false, L"127.0.0.1", 80},
        {"", false, false, L"", 0},
        {"relay.example.org", false, false, L"", 0},
        {"ftp://relay.example.org/", false, false, L"", 0},
        {"http://" + std::string(300, 'h') + ".org/", false, false, L"", 0},   // host over 256 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 60));
        const RelayTarget target = relayTargetOf(c.url);
        EXPECT_EQ(target.valid, c.valid);
        if (c.valid) {
            EXPECT_EQ(target.secure, c.secure);
            EXPECT_EQ(target.host, c.host);
            EXPECT_EQ(target.port, c.port);
        }
    }
}

// A host closes the instance and frees our module while its relay thread still waits on a
// server: the thread's own reference keeps the code mapped until it has left it, and the
// request's time-outs end that wait within about 14 s however long the relay would stall.
TEST_F(Relay, ModuleFreedWhileTheNoticeWaitsStaysMappedUntilTheThreadEnds) {
    struct Case {
        const char* server;
        const char* portVariable;
        DWORD mappedAtLeastMs;   // the relay holds its answer back at least this long
        DWORD unmappedWithinMs;  // after the free; the stalling relay would wait 30 s
    };
    const Case cases[] = {
        {"slow", "VZ_SLOW_RELAY_PORT", 2000, 20000},
        {"stalling", "VZ_STALLING_RELAY_PORT", 3000, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        feedbacktest::clearRecorded(c.server);
        const int port = requiredPort(c.portVariable);
        ASSERT_NE(port, 0);
        const std::wstring name = L"vz_feedback_unload_module.dll";
        HMODULE module = LoadLibraryW((fs::path(programFolder()) / name).c_str());
        ASSERT_NE(module, nullptr);
        auto start = reinterpret_cast<void (*)(const char*)>(reinterpret_cast<void*>(GetProcAddress(module, "startTestFeedback")));
        ASSERT_NE(start, nullptr);
        start(feedbacktest::serverUrl(port).c_str());
        EXPECT_TRUE(FreeLibrary(module));
        const DWORD freedAt = GetTickCount();

        // While the server holds its answer back the module must still be there.
        bool requestSeen = false;
        for (int waited = 0; waited < 10000 && !requestSeen; waited += 20) {
            requestSeen = !recordedRequests(c.server).empty();
            Sleep(20);
        }
        ASSERT_TRUE(requestSeen);
        while (GetTickCount() - freedAt < c.mappedAtLeastMs - 500) {
            Sleep(20);
        }
        EXPECT_NE(GetModuleHandleW(name.c_str()), nullptr) << "unmapped while its thread still ran";

        // Then the thread ends and releases the last reference: the module goes away.
        bool unloaded = false;
        while (!unloaded && GetTickCount() - freedAt < c.unmappedWithinMs + 10000) {
            unloaded = GetModuleHandleW(name.c_str()) == nullptr;
            Sleep(20);
        }
        const DWORD unmappedAfter = GetTickCount() - freedAt;
        EXPECT_TRUE(unloaded);
        EXPECT_LT(unmappedAfter, c.unmappedWithinMs);
        std::printf("[ figures  ] %s relay: module unmapped %lu ms after it was freed\n", c.server,
                    static_cast<unsigned long>(unmappedAfter));
        EXPECT_EQ(recordedRequests(c.server).size(), 1u);
        EXPECT_EQ(recordedRequests(c.server)[0].requestLine, "POST /v1/feedback HTTP/1.1");
    }
}

// The developer dashboard's interpreter comes from PATH only. A python.exe in the current
// folder (the host's, which may be a downloaded project's folder) is never started.
TEST(DashboardLaunch, InterpreterIsFoundOnThePathNeverInTheCurrentFolder) {
    const fs::path root = fs::temp_directory_path() / ("vz-python-" + std::to_string(GetTickCount64()));
    const fs::path decoy = root / "current", onPath = root / "on path";
    fs::create_directories(decoy);
    fs::create_directories(onPath);
    const fs::path fake = fs::path(programFolder()) / "python.exe";
    ASSERT_TRUE(fs::exists(fake));
    fs::copy_file(fake, decoy / "python.exe");
    fs::copy_file(fake, onPath / "python.exe");
    const fs::path log = root / "started.txt";
    setEnvironmentVariable("VZ_FAKE_PYTHON_LOG", log.string().c_str());
    const char* pathNow = std::getenv("PATH");
    const std::string savedPath = pathNow != nullptr ? pathNow : "";
    const fs::path savedFolder = fs::current_path();
    fs::current_path(decoy);

    // PATH without an interpreter: nothing starts, not even the one in the current folder.
    setEnvironmentVariable("PATH", (savedPath + ";.;").c_str());
    EXPECT_FALSE(startFeedbackDashboard());
    Sleep(500);
    EXPECT_FALSE(fs::exists(log));

    setEnvironmentVariable("PATH", (".;" + onPath.string() + ";" + savedPath).c_str());
    ASSERT_TRUE(startFeedbackDashboard());
    std::string started;
    for (int waited = 0; waited < 10000 && started.find('\n', started.find('\n') + 1) == std::string::npos; waited += 20) {
        Sleep(20);
        started = readWholeFile(log).value_or("");
    }
    const std::string wantProgram = (onPath / "python.exe").string();
    EXPECT_EQ(started, wantProgram + "\n\"" + wantProgram + "\" \"d:\\DevScratch\\scripts\\feedback_dashboard.py\"\n");

    fs::current_path(savedFolder);
    setEnvironmentVariable("PATH", savedPath.c_str());
    setEnvironmentVariable("VZ_FAKE_PYTHON_LOG", nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
