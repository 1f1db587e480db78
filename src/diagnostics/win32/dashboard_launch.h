#pragma once

#include <string>

// Developer mode: the developer's folder d:\DevScratch exists on this machine.
bool developerFolderPresent();

// Starts the developer's feedback dashboard script with the Python interpreter found on the
// search path (PATH), without a console window and without waiting for it. The host's own
// folder and its current folder are never searched: a python.exe dropped beside a project
// must not run. False when no interpreter is found or it cannot be started.
bool startFeedbackDashboard();
