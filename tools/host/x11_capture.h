#pragma once

#include <X11/Xlib.h>

#include <string>

// What a window shows on the screen, its children's pixels included (read with XGetImage of
// the mapped, unobscured window), written as a PNG file through cairo.
struct WindowPicture {
    int width = 0;
    int height = 0;
};

// Replaces `path`; false when the window has no size, cannot be read or the file cannot be
// written.
bool saveWindowPng(Display* display, Window window, const std::string& path,
                   WindowPicture& picture);
