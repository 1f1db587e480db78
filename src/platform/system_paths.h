#pragma once

#include <string>

// The system services the suite settings reader and the updater launch need, one
// implementation per system (win32/, posix/). Paths are narrow strings: the ANSI code page
// on Windows, UTF-8 elsewhere. Nothing here throws or reports an error.

// The per-user application-data folder (%APPDATA%; $XDG_CONFIG_HOME, else $HOME/.config);
// empty when the environment names none.
std::string suiteAppDataFolder();
// One value of a private-profile file, read into a buffer of bufferBytes (so at most
// bufferBytes - 1 bytes arrive); empty when the file, section or key is missing.
std::string readProfileString(const std::string& file, const char* section, const char* key,
                              int bufferBytes);
// True when the path names anything that exists, a file as well as a folder.
bool pathExists(const std::string& path);
// The file of the module that holds this code (the plug-in, or a test program linking it).
std::string ownModulePath();
// The file of the process's main program (the host).
std::string hostProgramPath();

// How this system writes paths and names modules.
#ifdef _WIN32
constexpr char systemPathSeparator = '\\';
inline constexpr char systemModuleSuffix[] = ".dll";
#else
constexpr char systemPathSeparator = '/';
inline constexpr char systemModuleSuffix[] = ".so";
#endif
