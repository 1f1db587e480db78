#pragma once

#include <string>

// The X display of the test session (scripts/x-session, started by ctest's fixture).
namespace x11test {

// Points DISPLAY at the test session's display (the file VZ_X_SESSION names; a DISPLAY of the
// caller's own otherwise); false, with the reason, when there is none.
bool useSessionDisplay(std::string& why);
// The X server's open client connections (sockets of the session's Xvfb), -1 when the server
// is not the session's own.
int serverConnections();

}   // namespace x11test
