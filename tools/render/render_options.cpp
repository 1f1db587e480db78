/*
 * Turns the command line's words into one RenderOptions in a single pass, then checks that the
 * files given fit the kind of run asked for. Options and file names may come in any order: a word
 * that is no option is kept as a file name and given its role, input or output, after the loop.
 * The first word that cannot be used ends the parse with a message and no result, so a caller
 * never gets half-filled options. No file is opened here and no plug-in is asked.
 */
#include "render/render_options.h"

#include <cstdlib>

#include "vst2/vendor_calls.h"

// The parser also takes -q, -h, --help and --normalized, which this text does not list. A new
// option needs a line here and a branch in parseRenderOptions.
const char* const renderUsage =
    "usage: vevovu-render [options] IN OUT\n"
    "       vevovu-render [options] --list-presets | --list-params | --save-state FILE | --bench "
    "[IN]\n"
    "Renders IN through a VST 2 plug-in into OUT (same rate and format, stereo).\n"
    "  --plugin PATH      the plug-in module (default: ours, beside the tool or in ../plugin)\n"
    "  --preset NAME|N    a program by name (any letter case) or number (as --list-presets shows them)\n"
    "  --set NAME=VALUE   a parameter, for ours in its typed-entry units (widths 0..200 %), else as\n"
    "                     the plug-in displays it; --list-params shows them (repeatable)\n"
    "  --normalised       --set values are normalised 0..1\n"
    "  --state FILE       load a saved state\n"
    "  --save-state FILE  save the state after the settings\n"
    "  --block N          frames per block (default 512)\n"
    "  --listen mono|delta  render what the console's MONO or DELTA switch lets one hear: both\n"
    "                     outputs (L + R) / 2, or the output minus the input (repeatable: both)\n"
    "  --list-presets     the programs\n"
    "  --list-params      the parameters: names, display texts, labels, values as --set takes them\n"
    "  --bench            time the plug-in (ns per stereo sample, real-time factor); no OUT\n"
    "  --float            write 32-bit float samples\n"
    "  --quiet            no progress bar, no summary\n";

// The words must not include the program's name, since parsing starts at index 0. A single-valued
// option given twice keeps its last value, while --set and --listen accumulate. `error` is written
// only on failure.
std::optional<RenderOptions> parseRenderOptions(const std::vector<std::string>& words,
                                                std::string& error) {
    RenderOptions o;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Takes the next word as the option's value and moves `i` past it, so the loop does not
        // see it again. The value is not examined for a leading dash: "--preset --quiet" asks for
        // a program named "--quiet". `w` stays bound to the option itself after `i` moves, which
        // keeps the messages right.
        const auto value = [&](std::string& into) {
            if (i + 1 >= words.size()) {
                error = w + " needs a value";
                return false;
            }
            into = words[++i];
            if (into.empty() && (w == "--plugin" || w == "--state" || w == "--save-state")) {
                error = w + " needs a file name, not an empty one";
                return false;
            }
            return true;
        };
        std::string text;
        if (w == "--plugin") {
            if (!value(o.pluginPath))
                return std::nullopt;
        } else if (w == "--preset") {
            if (!value(o.preset))
                return std::nullopt;
        } else if (w == "--set") {
            if (!value(text))
                return std::nullopt;
            // The '=' test comes first, so front() is never called on an empty string. "=5" is
            // refused for its missing name, but "NAME=" passes with an empty value.
            if (text.find('=') == std::string::npos || text.front() == '=') {
                error = "--set wants NAME=VALUE, not '" + text + "'";
                return std::nullopt;
            }
            o.settings.push_back(text);
        } else if (w == "--state") {
            if (!value(o.stateFile))
                return std::nullopt;
        } else if (w == "--save-state") {
            if (!value(o.saveStateFile))
                return std::nullopt;
        } else if (w == "--block") {
            if (!value(text))
                return std::nullopt;
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            // `end` shows how far the number reached: at the start there were no digits, and
            // before the terminator something trails, as in "512x". A number too large for long
            // comes back as its limit and fails the range test, so the cast to int below cannot
            // lose anything.
            if (end == text.c_str() || *end != '\0' || n < 1 || n > 65536) {
                error = "--block wants a number of frames from 1 to 65536, not '" + text + "'";
                return std::nullopt;
            }
            o.blockFrames = static_cast<int>(n);
        } else if (w == "--listen") {
            if (!value(text))
                return std::nullopt;
            if (text == "mono") {
                // The switches are combined as bits, so giving --listen twice with both words
                // keeps both.
                o.listen |= vendorcall::listenMono;
            } else if (text == "delta") {
                o.listen |= vendorcall::listenDelta;
            } else {
                error = "--listen wants mono or delta, not '" + text + "'";
                return std::nullopt;
            }
        } else if (w == "--normalised" || w == "--normalized") {
            o.normalised = true;
        } else if (w == "--list-presets") {
            o.listPresets = true;
        } else if (w == "--list-params") {
            o.listParams = true;
        } else if (w == "--bench") {
            o.bench = true;
        } else if (w == "--quiet" || w == "-q") {
            o.quiet = true;
        } else if (w == "--float") {
            o.asFloat = true;
        } else if (w == "--help" || w == "-h") {
            // Parsing goes on after --help, so a bad word later on the line still fails.
            o.help = true;
        } else if (w.size() > 1 && w[0] == '-') {
            // A lone "-" is too short to count as an option and becomes a file name. "--" does not
            // end the options but is refused here, so a file such as "-x.wav" has to be given as
            // "./-x.wav".
            error = "unknown option " + w;
            return std::nullopt;
        } else if (w.empty()) {
            error = "an empty file name (\"\") is not a file";
            return std::nullopt;
        } else {
            positional.push_back(w);
        }
    }
    if (positional.size() > 2) {
        error = "too many files: one input and one output";
        return std::nullopt;
    }
    o.input = positional.size() > 0 ? positional[0] : "";
    o.output = positional.size() > 1 ? positional[1] : "";
    // Help and the lists need no files, so the checks below are skipped for them; the limit of two
    // names above still holds.
    const bool listing = o.listPresets || o.listParams;
    if (!o.help && !listing) {
        if (o.bench && !o.output.empty()) {
            error = "--bench writes no output file";
            return std::nullopt;
        }
        // A missing output is accepted without --bench in one case: no input either, but a state
        // to save. So "--save-state s" alone passes, while "in.wav --save-state s" fails with "no
        // output file given".
        if (!o.bench && o.output.empty() && !(o.input.empty() && !o.saveStateFile.empty())) {
            error = o.input.empty() ? "no input and output file given" : "no output file given";
            return std::nullopt;
        }
    }
    return o;
}
