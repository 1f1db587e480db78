#pragma once

#include <cstdio>
#include <ctime>

// Paths in fixed buffers, for code that must not touch the heap (the shield log writer runs
// while a fault is being handled). Units are the system's own: UTF-16 on Windows, UTF-8
// bytes elsewhere.
#ifdef _WIN32
using PathUnit = wchar_t;
#else
using PathUnit = char;
#endif
constexpr int fixedPathUnits = 260;
using FixedPath = PathUnit[fixedPathUnits];

// The per-user application-data folder (%APPDATA%; $XDG_CONFIG_HOME, else $HOME/.config).
// False, with an empty path, when none is set or it does not fit.
bool readAppDataFolder(FixedPath& path);
// Appends the separator and an ASCII name; false (path unchanged) when it would not fit.
bool appendPathPart(FixedPath& path, const char* name);
// Creates one folder; an existing one is fine and nothing is reported.
void createFolder(const FixedPath& path);
// Opens for appending in text mode; null on failure.
std::FILE* openForAppend(const FixedPath& path);
// The local time of t; false when it cannot be converted.
bool toLocalTime(std::time_t t, std::tm& local);
