#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line asks for. Parsing only reads the words; every check against the
// plug-in or the files happens later, where the answer is known.
struct RenderOptions {
    std::string input;
    std::string output;
    std::string pluginPath;   // empty: our plug-in, found beside the tool
    std::string preset;       // a program name or number; empty: the plug-in's current one
    std::vector<std::string> settings;   // NAME=VALUE, applied in order after preset and state
    std::string stateFile;
    std::string saveStateFile;
    int blockFrames = 512;
    // The monitoring switches to render with (vendorcall::listenMono, listenDelta), our plug-in only.
    std::intptr_t listen = 0;
    bool normalised = false;
    bool listPresets = false;
    bool listParams = false;
    bool bench = false;
    bool quiet = false;
    bool asFloat = false;
    bool help = false;
};

// Nothing and an explanation in `error` when the words do not make a command.
std::optional<RenderOptions> parseRenderOptions(const std::vector<std::string>& words,
                                                std::string& error);

extern const char* const renderUsage;
