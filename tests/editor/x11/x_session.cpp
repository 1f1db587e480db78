/*
 * Finds an X server for the tests and counts the sockets it holds. Both functions take the display
 * number and process id from the file VZ_X_SESSION names; without it, the caller's DISPLAY is
 * tried and the count is -1.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace x11test {

namespace {

std::string sessionFile() {
    const char* file = std::getenv("VZ_X_SESSION");
    return file != nullptr ? file : "";
}

// The session's "DISPLAY_NUMBER PID", when the fixture started one.
bool readSession(std::string& display, long& pid) {
    std::ifstream in(sessionFile());
    return static_cast<bool>(in >> display >> pid);
}

}   // namespace

bool useSessionDisplay(std::string& why) {
    std::string display;
    long pid = 0;
    if (!sessionFile().empty()) {
        if (!readSession(display, pid)) {
            why =
                "no X display: the test session has none (is Xvfb installed? scripts/install-deps)";
            return false;
        }
        // Set for the whole process, so a later XOpenDisplay(nullptr) reaches the same server; 99
        // in the file becomes ":99".
        setenv("DISPLAY", (":" + display).c_str(), 1);
    } else if (std::getenv("DISPLAY") == nullptr) {
        why = "no X display: run through ctest (an Xvfb session) or set DISPLAY";
        return false;
    }
    if (Display* probe = XOpenDisplay(nullptr)) {
        XCloseDisplay(probe);
        return true;
    }
    why = std::string("no X display: cannot connect to ") + std::getenv("DISPLAY");
    return false;
}

int serverConnections() {
    std::string display;
    long pid = 0;
    if (sessionFile().empty() || !readSession(display, pid)) {
        return -1;
    }
    int sockets = 0;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // stat follows the descriptor's link to what is open; listening sockets count too, so
        // compare two counts.
        struct stat info {};
        if (stat(entry.path().c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            ++sockets;
        }
    }
    // A folder that cannot be opened gives an empty loop, and error turns that 0 into -1.
    return error ? -1 : sockets;
}

}   // namespace x11test
