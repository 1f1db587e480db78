#pragma once

// What the update tests under Wine share: the environment wine_update_check.py prepares (the
// HTTP server on 127.0.0.1, its folder, the signed test updaters, the d: drive) and a
// fixture that gives every test a fresh profile and clean fixed places.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "profile_folder.h"
#include "update_test_files.h"

namespace updatetest {

namespace fs = std::filesystem;

inline std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

struct WineEnvironment {
    std::string httpRoot = environmentText("VZ_TEST_HTTP_ROOT");   // http://127.0.0.1:port
    fs::path served = environmentText("VZ_TEST_SERVER_DIR");
    fs::path updaters = environmentText("VZ_TEST_UPDATERS");
    std::string publisher = environmentText("VZ_TEST_PUBLISHER_SHA256");
    fs::path scratch = environmentText("VZ_TEST_SCRATCH");
    fs::path record = environmentText("VZ_UPDATER_RECORD");

    bool ready() const { return !httpRoot.empty() && !served.empty() && !updaters.empty(); }
};

inline const WineEnvironment& wineEnvironment() {
    static const WineEnvironment environment;
    return environment;
}

// The request lines the server logged: path and query, user agent, Pragma, Cache-Control.
struct LoggedRequest {
    std::string path, userAgent, pragma, cacheControl;
};

inline std::vector<LoggedRequest> loggedRequests() {
    std::vector<LoggedRequest> requests;
    const std::string text = readBytes(wineEnvironment().served / "requests.log");
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
            fields.push_back(line.substr(from, tab - from));
        }
        fields.push_back(line.substr(from));
        fields.resize(4);
        requests.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return requests;
}

// The copies of the test updater that wine_update_check.py signs (or leaves unsigned).
enum class Updater { signedByPublisher, otherPublisher, tampered, unsignedFile };

inline fs::path updaterCopy(Updater kind) {
    const char* names[] = {"signed.exe", "other-publisher.exe", "tampered.exe", "unsigned.exe"};
    return wineEnvironment().updaters / names[static_cast<int>(kind)];
}

// The updater's record of its own command line, once it has run (a bounded wait). A record
// that cannot be read whole yet (just renamed into place) is read again.
inline std::vector<std::string> waitForRecord() {
    for (int i = 0; i < 200; ++i) {
        const std::string text = readBytes(wineEnvironment().record);
        if (!text.empty() && text.back() == '\n') {
            std::vector<std::string> lines;
            for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
                end = text.find('\n', at);
                lines.push_back(text.substr(at, end - at));
            }
            return lines;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

inline std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Whether this process can make any window at all. Under a full parallel test run Wine's
// shared display now and then refuses every window of a process for a moment.
inline bool windowSystemWorks() {
    HWND probe = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (probe != nullptr) {
        DestroyWindow(probe);
    }
    return probe != nullptr;
}

// The update panel's window once it shows and has painted, awaited from a second thread
// while the request runs (bounded; null when it never came or the request has finished).
inline HWND awaitUpdatePanel(const std::atomic<bool>& finished) {
    HWND panel = nullptr;
    for (int i = 0; i < 400 && panel == nullptr && !finished; ++i) {
        panel = FindWindowW(L"VeloraUpdatePanelModalCls", nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (panel != nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));   // painted
    }
    return panel;
}

// A point of the panel's logical 500 x 326 units as a mouse message's position on its window.
inline LPARAM updatePanelPoint(HWND panel, int x, int y) {
    RECT placed{};
    GetWindowRect(panel, &placed);
    const float scale = static_cast<float>(placed.right - placed.left) / 500.0f;
    return MAKELPARAM(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

// The places outside the test profile that the update checker reads or writes.
inline const std::vector<fs::path>& fixedPlaces() {
    static const std::vector<fs::path> places = {
        "d:\\DevScratch",
        "C:\\Program Files\\VstPlugins\\VeloraUpdater.exe",
        "C:\\Program Files\\Common Files\\VST3\\VeloraUpdater.exe",
    };
    return places;
}

class WineUpdateTest : public testing::Test {
protected:
    testhost::ProfileFolder profile;
    fs::path suite = profile.root / "VeloraAudio";
    fs::path savedDirectory = fs::current_path();

    void SetUp() override {
        if (!wineEnvironment().ready()) {
            GTEST_SKIP() << "run through wine_update_check.py";
        }
        clean();
        fs::current_path(profile.root);
    }
    void TearDown() override {
        fs::current_path(savedDirectory);
        clean();
    }

    // A started updater keeps its file busy until it has exited: wait for it (bounded).
    static void removeWhenFree(const fs::path& path) {
        std::error_code ignored;
        for (int i = 0; i < 200; ++i) {
            fs::remove_all(path, ignored);
            if (!fs::exists(path, ignored)) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "could not remove " << path.string();
    }

    static void clean() {
        std::error_code ignored;
        for (const fs::path& place : fixedPlaces()) {
            removeWhenFree(place);
        }
        for (const char* name : {"release", "mirror", "requests.log"}) {
            fs::remove_all(wineEnvironment().served / name, ignored);
        }
        fs::remove(wineEnvironment().record, ignored);
    }

    std::string url(const std::string& path) const { return wineEnvironment().httpRoot + path; }
    void serve(const std::string& path, const std::string& bytes) const {
        writeBytes(wineEnvironment().served / fs::path(path), bytes);
    }
    void settings(const std::string& text) const { writeBytes(suite / "settings.ini", text); }
};

}  // namespace updatetest
