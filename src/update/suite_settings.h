#pragma once

#include <string>

// The reader of the per-user settings file that every plug-in of the suite shares
// (<application data>/VeloraAudio/settings.ini) and of its companion URL files. The plug-in
// never writes them. Each call reads afresh, holds no state and may run on any thread; what
// cannot be read gives the next fallback or the default.
struct SuiteSettings {
    // The suite folder, <application data>/VeloraAudio; empty without an application-data folder.
    static std::string suiteFolder();
    // Full path of settings.ini; empty without an application-data folder.
    static std::string settingsFilePath();
    // The folder that holds the suite's plug-ins: "VstDir" when it names something that
    // exists (a file will do), else the default.
    static std::string readVstDir();
    // The base URL of a release mirror: "TunnelUrl" exactly as read, else the first line of
    // release_url.txt, else the developer's URL file; possibly empty.
    static std::string readTunnelUrl();
    // The feedback relay's URL ("RelayUrl" in "Feedback"); possibly empty.
    static std::string readRelayUrl();
    // The first line of a companion file without the line break and trailing spaces (leading
    // blanks and tabs stay); empty when the file is missing, unreadable or the line is blank.
    static std::string readFirstLineUrl(const std::string& path);
    // The plug-in's own module file; when the system cannot tell, where the suite would
    // have installed it: readVstDir, the product name and the module suffix.
    static std::string resolveInstalledPluginPath(const std::string& productName);
};
