#pragma once

#include <string>

// What a vevovu-host run is asked to do, from its command line.
struct HostOptions {
    std::string plugin;
    std::string preset;
    std::string input;
    std::string screenshot;
    std::string updatePanel;
    std::string appData;
    int afterMs = 1500;
    bool compact = false;
    bool silent = false;
    bool printState = false;
};

// What differs between the platforms' hosts: the update panel is a window of the Windows
// console only, and the suite's per-user folder comes from a different variable.
struct HostFeatures {
    bool updatePanel = false;
    const char* pluginKind = "SO";                     // in the usage: --plugin DLL or SO
    const char* appDataVariable = "XDG_CONFIG_HOME";   // what --app-data points elsewhere
};

// False for an unknown option, a missing value, or options that cannot go together (a
// screenshot's timer would close the frame under the open update panel).
bool parseHostOptions(int argc, char** argv, const HostFeatures& features, HostOptions& o);

// The usage lines for this platform's host, for stderr.
std::string hostUsage(const HostFeatures& features);
