/*
 * Turns a host command line into HostOptions and builds the matching usage text. HostFeatures
 * steers both: it decides whether --update-panel is accepted and which plug-in kind and variable
 * the usage names.
 */
#include "host_options.h"

#include <cstdlib>

// Options that are not given keep the value already in o, and a repeated option keeps its last
// value. On failure, o holds whatever was read before the bad argument.
bool parseHostOptions(int argc, char** argv, const HostFeatures& features, HostOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // The text is not inspected: "--preset --silent" asks for a program called "--silent".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string number;
        if (a == "--plugin") {
            if (!value(o.plugin))
                return false;
        } else if (a == "--preset") {
            if (!value(o.preset))
                return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot))
                return false;
        } else if (a == "--update-panel" && features.updatePanel) {
            if (!value(o.updatePanel))
                return false;
        } else if (a == "--app-data") {
            if (!value(o.appData))
                return false;
        } else if (a == "--after-ms") {
            if (!value(number))
                return false;
            o.afterMs = std::atoi(number.c_str());
        } else if (a == "--compact") {
            o.compact = true;
        } else if (a == "--silent") {
            o.silent = true;
        } else if (a == "--print-state") {
            o.printState = true;
        } else if (!a.empty() && a[0] != '-' && o.input.empty()) {
            o.input = a;
        } else {
            // Besides unknown options, this catches an empty argument, a second input file, and
            // --update-panel where the feature is off.
            return false;
        }
    }
    // Tested after the loop so that the order of the two options does not matter.
    return o.updatePanel.empty() || o.screenshot.empty();
}

std::string hostUsage(const HostFeatures& features) {
    std::string usage = std::string("usage: vevovu-host [--plugin ") + features.pluginKind +
                        "] [--preset NAME|NUMBER] [--compact] [--silent] [--print-state]\n"
                        "                   [--screenshot FILE.png [--after-ms N]]";
    // Both branches leave the text ready for --app-data; the longer one breaks the line first and
    // indents it to match the line above.
    usage += features.updatePanel ? " [--update-panel FILE.png]\n                   " : " ";
    usage += std::string(
                 "[--app-data FOLDER] [INPUT.wav]\n"
                 "--app-data points ") +
             features.appDataVariable + " at FOLDER.\n";
    if (!features.updatePanel) {
        usage += "There is no --update-panel here: this console has no update panel.\n";
    }
    return usage;
}
