#pragma once

#include <string>

// What the tool leaves behind when it is stopped from outside or crashes: the one file
// being written (the output's temporary file) is removed. The signals that end a process
// (SIGTERM, SIGINT, SIGHUP, and SIGPIPE when a reader of the tool's output or of a FIFO it
// writes goes away; on Windows the console's Ctrl+C, Ctrl+Break and close) remove it
// and then end the process as they would have; a fault (most likely inside the plug-in)
// removes it, says so on stderr and exits with 1. A file size limit (SIGXFSZ) does not stop
// the tool at all: the write that crosses it fails and is reported as an error.

// Once, first thing in main.
void installStopCleanup();

// From here on `name` is removed if the process is stopped; false when the name is too
// long to be kept for that (the caller then does not create it). One file at a time.
bool armStopCleanup(const std::string& name);
void disarmStopCleanup();
