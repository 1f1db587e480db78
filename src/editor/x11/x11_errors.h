#pragma once

#include "editor/x11/xlib.h"

// Errors on our own connections are ours to expect (a host that destroys its window before it
// closes the editor takes ours with it): they are counted and dropped, where Xlib's default
// handler would end the host's process. Errors on any other connection go on to the handler
// that was there before. The handler is installed with the first connection and put back
// after the last.
void adoptDisplay(Display* display);
void releaseDisplay(Display* display);
// The errors counted on a connection of ours so far.
unsigned long displayErrors(Display* display);
