#include "update/suite_settings.h"

#include <cstdio>

#include "platform/system_paths.h"
#include "update/update_texts.h"
#include "state/suite_files.h"

std::string SuiteSettings::suiteFolder() {
    const std::string appData = suiteAppDataFolder();
    // An empty base stays empty; joining it anyway would give a path that begins at the root.
    return appData.empty() ? std::string() : appData + systemPathSeparator + suiteFiles::suiteFolder;
}

std::string SuiteSettings::settingsFilePath() {
    const std::string folder = suiteFolder();
    return folder.empty() ? std::string() : folder + systemPathSeparator + settingsFileName;
}

std::string SuiteSettings::readVstDir() {
    const std::string file = settingsFilePath();
    if (!file.empty()) {
        std::string dir = readProfileString(file, updatesSection, vstDirKey, vstDirBufferBytes);
        // A folder that has since been moved or deleted is passed over in favour of the default.
        if (!dir.empty() && pathExists(dir)) {
            return dir;
        }
    }
    return defaultVstDir;
}

std::string SuiteSettings::readTunnelUrl() {
    // The settings file and the companion file share this folder, so one test covers both.
    if (const std::string folder = suiteFolder(); !folder.empty()) {
        // The settings value is used as written: a trailing slash doubles the one the
        // request path begins with.
        std::string url = readProfileString(folder + systemPathSeparator + settingsFileName,
                                            updatesSection, tunnelUrlKey, urlBufferBytes);
        if (!url.empty()) {
            return url;
        }
        url = readFirstLineUrl(folder + systemPathSeparator + releaseUrlFileName);
        if (!url.empty()) {
            return url;
        }
    }
#ifdef _WIN32
    // The developer's drive exists only on Windows machines.
    return readFirstLineUrl(developerUrlFile);
#else
    return {};
#endif
}

std::string SuiteSettings::readRelayUrl() {
    const std::string file = settingsFilePath();
    return file.empty() ? std::string()
                        : readProfileString(file, feedbackSection, relayUrlKey, urlBufferBytes);
}

std::string SuiteSettings::readFirstLineUrl(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return {};
    }
    // fgets stores at most one character less than this buffer holds, so a longer first line is
    // cut there.
    char line[companionLineBufferBytes] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) {
        return {};
    }
    std::string url(line);
    // A file with Windows line ends keeps its '\r' where text mode does not translate them, so
    // "abc \r\n" needs all three characters removed to give "abc".
    while (!url.empty() && (url.back() == '\r' || url.back() == '\n' || url.back() == ' ')) {
        url.pop_back();
    }
    return url;
}

std::string SuiteSettings::resolveInstalledPluginPath(const std::string& productName) {
    if (std::string path = ownModulePath(); !path.empty()) {
        return path;
    }
    return readVstDir() + systemPathSeparator + productName + systemModuleSuffix;
}
