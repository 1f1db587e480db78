#include "update/updater_plan.h"

#include "platform/ascii_text.h"
#include "update/update_texts.h"

std::string pluginFolderOf(std::string_view installedPluginPath) {
    const std::size_t slash = installedPluginPath.find_last_of("\\/");
    if (slash == std::string_view::npos) {
        return std::string(installedPluginPath);
    }
    return std::string(installedPluginPath.substr(0, slash));
}

bool isDevFolder(std::string_view pluginFolder) {
    // Without this guard, size() - 4 would wrap around for a shorter folder and substr would
    // throw.
    if (pluginFolder.size() < 4) {
        return false;
    }
    // The backslash is part of the match: "C:\Dev" counts, "C:\MyDev" does not.
    return equalsIgnoringCase(pluginFolder.substr(pluginFolder.size() - 4), "\\dev");
}

std::vector<std::string> updaterSearchList(std::string_view pluginFolder) {
    std::vector<std::string> places;
    if (!pluginFolder.empty() && !isDevFolder(pluginFolder)) {
        places.push_back(std::string(pluginFolder) + "\\" + updaterFileName);
    }
    places.push_back(programFilesUpdaterFile);
    places.push_back(developerUpdaterFile);
    places.push_back(updaterFileName);   // relative to the host's current directory
    places.push_back(vst3UpdaterFile);
    return places;
}

std::string updaterParameters(std::string_view pluginFolder, std::string_view hostProgramPath) {
    // Each option constant brings its leading space and opening quote, so either part can stand
    // alone; only the closing quote is added here.
    std::string parameters;
    if (!pluginFolder.empty()) {
        parameters.append(seedDirOption).append(pluginFolder).append("\"");
    }
    if (!hostProgramPath.empty()) {
        parameters.append(relaunchOption).append(hostProgramPath).append("\"");
    }
    return parameters;
}

std::vector<std::string> updaterDownloadUrls(std::string_view mirrorRoot, std::string_view releaseRoot) {
    std::vector<std::string> urls;
    // An empty root would leave a bare path with no host, so it adds no entry.
    if (!mirrorRoot.empty()) {
        urls.push_back(std::string(mirrorRoot) + updaterReleasePath);
    }
    urls.push_back(std::string(releaseRoot) + updaterReleasePath);
    return urls;
}

std::string updaterDownloadScratchPath(std::string_view target) {
    return std::string(target) + ".download";
}

std::string normalisedPublisherPin(std::string_view text) {
    // A SHA-256 is 32 bytes, two digits each; a pin written with colons or spaces is therefore
    // refused, never shortened.
    if (text.size() != 64) {
        return {};
    }
    std::string pin;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            pin.push_back(c);
        } else if (asciiLower(c) >= 'a' && asciiLower(c) <= 'f') {
            pin.push_back(asciiLower(c));
        } else {
            return {};
        }
    }
    return pin;
}
