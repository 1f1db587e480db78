#pragma once

#include <windows.h>

#include <filesystem>

// Saves what the screen shows of a window as a PNG file, so a test run leaves a picture of
// what the user saw. False when it could not be captured or written.
bool saveWindowPng(HWND window, const std::filesystem::path& path);
