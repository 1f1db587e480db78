#pragma once

#include <string>
#include <string_view>
#include <vector>

// The decisions of the updater launch, apart from the system calls that carry them out:
// where the updater may be, what it is told, and where it is downloaded from.

// The folder that holds the plug-in: the text before the last '\' or '/' of its path (empty
// when that is the first character); a path without any separator is its own folder.
std::string pluginFolderOf(std::string_view installedPluginPath);
// True when the folder's last four characters are "\Dev" in any letter case: a developer's
// build folder, whose updater copy is never the one to run.
bool isDevFolder(std::string_view pluginFolder);
// The places to look for the updater, in order: the plug-in folder (unless empty or a Dev
// folder), the suite's plug-in folder, the developer's drive, the host's current directory,
// the common VST3 folder.
std::vector<std::string> updaterSearchList(std::string_view pluginFolder);
// " --seed-dir \"<plug-in folder>\"" when there is a folder, then " --relaunch \"<host>\""
// when the host's path is known; nothing inside the quotes is escaped.
std::string updaterParameters(std::string_view pluginFolder, std::string_view hostProgramPath);
// The download URLs in the order they are tried: the mirror's (when there is a mirror root),
// then the release root's.
std::vector<std::string> updaterDownloadUrls(std::string_view mirrorRoot, std::string_view releaseRoot);
// Where a download is written before it may replace the updater at target.
std::string updaterDownloadScratchPath(std::string_view target);
// A publisher pin as 64 lower-case hexadecimal digits; empty when the text is not one.
std::string normalisedPublisherPin(std::string_view text);
