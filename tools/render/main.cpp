// vevovu-render: an offline VST 2 host. Loads a plug-in through its exported entry point, as
// a DAW does, and renders an audio file through it; see renderUsage for the commands.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/built_in_material.h"
#include "common/audio_file.h"
#include "render/hosted_plugin.h"
#include "render/parameter_value.h"
#include "platform/plugin_module.h"
#include "render/partial_file.h"
#include "render/progress_bar.h"
#include "render/render_options.h"
#include "render/render_summary.h"
#include "render/state_file.h"
#include "render/stop_cleanup.h"
#include "render/tool_files.h"
#include "state/parameter_table.h"
#include "vst2/vendor_calls.h"

namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, "vevovu-render: %s\n", message.c_str());
    return exitFailure;
}

// Our plug-in beside the tool (an installed copy), else in ../plugin (the build tree puts
// the tool in bin/ and the module in plugin/).
std::string defaultPluginPath() {
    const std::string folder = programFolder();
    const std::string beside = folder + ownPluginFileName();
    return isRegularFile(beside) ? beside : folder + "../plugin/" + ownPluginFileName();
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    PartialFile partial(path);
    if (!partial.claim(error)) {
        return false;
    }
    return writeBytes(partial.path(), bytes, error) && partial.commit(error);
}

// The sample rates a render runs at. Our plug-in runs above 8000 Hz up to 384000 Hz (it
// would treat anything else as 44100 Hz and write a file that sounds wrong); for any
// plug-in the rate must be one a host could run and a WAV header can carry.
constexpr float lowestRateHz = 1.0f;
constexpr float ourLowestRateHz = 8000.0f;   // not included
constexpr float highestRateHz = 384000.0f;

std::string rateText(float rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f Hz", static_cast<double>(rate));
    return text;
}

// A render must never write over what it reads: `x.wav x.wav`, `x.wav .//x.wav`, a hard or
// symbolic link to the input. Files that do not exist yet cannot be any of them.
std::string sameFileClash(const RenderOptions& o, const std::string& pluginPath) {
    struct Named {
        const char* role;
        std::string name;
    };
    const Named read[] = {{"input", o.input}, {"state file", o.stateFile}, {"plug-in", pluginPath}};
    std::vector<Named> written;
    for (const Named& w : {Named{"output", o.output}, Named{"state file to save", o.saveStateFile}}) {
        if (!w.name.empty()) {
            written.push_back(w);
            written.push_back(Named{w.role, temporaryPathFor(w.name)});
        }
    }
    for (const Named& w : written) {
        for (const Named& r : read) {
            if (!r.name.empty() && sameFile(w.name, r.name)) {
                return "will not write " + w.name + ": it is the same file as the " + r.role +
                       " " + r.name + ", which would be destroyed";
            }
        }
    }
    return {};
}

StereoBuffer stereoFrom(const AudioFile& audio) {
    StereoBuffer s;
    s.sampleRate = audio.sampleRate;
    const std::size_t frames = static_cast<std::size_t>(audio.frames());
    const std::size_t channels = static_cast<std::size_t>(audio.channels);
    s.left.resize(frames);
    s.right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        s.left[i] = audio.samples[i * channels];
        s.right[i] =
            audio.samples[i * channels + channels - 1];   // mono: both sides from the one channel
    }
    return s;
}

// Block by block through the plug-in, with a progress bar. A plug-in that reports latency
// gets that many frames of silence after the input, and as many frames are dropped from the
// start of its output, as a DAW compensates it: the output lines up with the input.
StereoBuffer render(HostedPlugin& plugin, const StereoBuffer& in, int latency, bool showProgress) {
    const int total = in.frames() + latency;
    std::vector<float> silence(static_cast<std::size_t>(plugin.blockFrames), 0.0f);
    std::vector<float> left(static_cast<std::size_t>(total)),
        right(static_cast<std::size_t>(total));
    ProgressBar progress;
    progress.shown = showProgress;
    progress.sampleRate = in.sampleRate;
    progress.totalFrames = total;
    for (int at = 0, frames = 0; at < total; at += frames) {
        // Blocks never straddle the end of the input, so the input is read in place.
        frames = at < in.frames() ? std::min(plugin.blockFrames, in.frames() - at)
                                  : std::min(plugin.blockFrames, total - at);
        const std::size_t i = static_cast<std::size_t>(at);
        const float* inL = at < in.frames() ? &in.left[i] : silence.data();
        const float* inR = at < in.frames() ? &in.right[i] : silence.data();
        plugin.process(inL, inR, &left[i], &right[i], frames);
        progress.update(at + frames);
    }
    progress.update(total, true);
    StereoBuffer out;
    out.sampleRate = in.sampleRate;
    out.left.assign(left.begin() + latency, left.end());
    out.right.assign(right.begin() + latency, right.end());
    return out;
}

// Parameter values as the host sees them after the settings.
// "set as" is the value as --set takes it: the display text, but for our plug-in the typed
// entry's units where those differ from what a host displays (widths: 150 is 150 %, which a
// host shows as 75.0).
void listParameters(const HostedPlugin& plugin) {
    std::printf("%-5s %-24s %-10s %-10s %-10s %s\n", "index", "name", "display", "label", "set as", "normalised");
    for (int i = 0; i < plugin.parameterCount(); ++i) {
        const std::string display = plugin.parameterDisplay(i);
        std::string setAs = display;
        if (plugin.isOurs()) {
            if (const std::optional<float> typed = displayValueFromNormalised(i, plugin.parameter(i))) {
                char text[32];
                std::snprintf(text, sizeof text, "%.1f", static_cast<double>(*typed));
                setAs = text;
            }
        }
        std::printf("%-5d %-24s %-10s %-10s %-10s %.6f\n", i, plugin.parameterName(i).c_str(), display.c_str(),
                    plugin.parameterLabel(i).c_str(), setAs.c_str(), static_cast<double>(plugin.parameter(i)));
    }
}

void listPresets(const HostedPlugin& plugin) {
    for (int i = 0; i < plugin.programCount(); ++i) {
        std::printf("%3d  %s\n", i, plugin.programName(i).c_str());
    }
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A program by its name in any letter case (as --set takes parameter names), its exact
// spelling first, else by its number.
bool choosePreset(HostedPlugin& plugin, const std::string& wanted, std::string& error) {
    for (const bool exact : {true, false}) {
        for (int i = 0; i < plugin.programCount(); ++i) {
            const std::string name = plugin.programName(i);
            if (exact ? name == wanted : sameIgnoringCase(name, wanted)) {
                plugin.setProgram(i);
                return true;
            }
        }
    }
    char* end = nullptr;
    const long number = std::strtol(wanted.c_str(), &end, 10);
    if (end != wanted.c_str() && *end == '\0' && number >= 0 && number < plugin.programCount()) {
        plugin.setProgram(static_cast<int>(number));
        return true;
    }
    error = "unknown preset '" + wanted + "' (the plug-in has " +
            std::to_string(plugin.programCount()) +
            " programs, numbered from 0: see --list-presets)";
    return false;
}

// The crossovers to measure the bands at: the plug-in's own when it is ours, else our defaults.
void crossoversOf(const HostedPlugin& plugin, float& lowHz, float& highHz) {
    lowHz = 260.0f;
    highHz = 4000.0f;
    if (!plugin.isOurs()) {
        return;
    }
    const int low = findParameter(plugin, "X_Low"), high = findParameter(plugin, "X_High");
    if (low >= 0 && high >= 0) {
        lowHz = std::strtof(plugin.parameterDisplay(low).c_str(), nullptr);
        highHz = std::strtof(plugin.parameterDisplay(high).c_str(), nullptr);
    }
}

int bench(HostedPlugin& plugin, const StereoBuffer& in) {
    StereoBuffer out = in;
    // At least one pass and at least a second of processing, so short files still time well.
    double seconds = 0.0;
    std::int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    while (frames == 0 || seconds < 1.0) {
        for (int at = 0; at < in.frames(); at += plugin.blockFrames) {
            const int n = std::min(plugin.blockFrames, in.frames() - at);
            const std::size_t i = static_cast<std::size_t>(at);
            plugin.process(&in.left[i], &in.right[i], &out.left[i], &out.right[i], n);
        }
        frames += in.frames();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double nsPerSample = 1e9 * seconds / static_cast<double>(frames);
    std::printf("%-32s %9.1f ns per stereo sample  %8.1fx real time at %.0f Hz  (block %d)\n",
                plugin.effectName().c_str(), nsPerSample,
                1e9 / (nsPerSample * static_cast<double>(in.sampleRate)),
                static_cast<double>(in.sampleRate), plugin.blockFrames);
    return 0;
}

int run(const RenderOptions& o) {
    const std::string pluginPath = o.pluginPath.empty() ? defaultPluginPath() : o.pluginPath;
    if (const std::string clash = sameFileClash(o, pluginPath); !clash.empty()) {
        return fail(clash);
    }
    PluginModule module;
    openPluginModule(module, pluginPath);
    if (module.entry == nullptr) {
        return fail("cannot load the plug-in " + pluginPath + ": " + module.error);
    }

    AudioFile input;
    StereoBuffer source;
    const bool listing = o.listPresets || o.listParams;
    if (!o.input.empty() && !listing) {
        std::string error;
        if (!readAudioFile(o.input, input, error)) {
            return fail("cannot read " + o.input + ": " + error);
        }
        source = stereoFrom(input);
    } else if (o.bench) {
        source = builtInMaterial(10.0f, 48000.0f);
    }
    const float rate = listing ? 48000.0f : source.sampleRate;   // the material's own, 48 kHz without any
    if (!(rate >= lowestRateHz && rate <= highestRateHz)) {
        return fail(o.input + " is at " + rateText(rate) + "; the tool renders at sample rates from " +
                    rateText(lowestRateHz) + " up to " + rateText(highestRateHz));
    }

    HostedPlugin plugin;
    std::string error;
    if (!plugin.open(module.entry, rate, o.blockFrames, error)) {
        return fail("the plug-in " + pluginPath + " does not open: " + error);
    }
    if (!o.input.empty() && !listing && plugin.isOurs() && !(rate > ourLowestRateHz)) {
        return fail(o.input + " is at " + rateText(rate) + "; the plug-in runs at sample rates above " +
                    rateText(ourLowestRateHz) + " up to " + rateText(highestRateHz));
    }
    if (!o.preset.empty() && !choosePreset(plugin, o.preset, error)) {
        return fail(error);
    }
    if (!o.stateFile.empty()) {
        if (!plugin.hasChunks()) {
            return fail("the plug-in keeps no state chunk, so --state cannot load one");
        }
        std::string bytes;
        if (!readStateFile(o.stateFile, plugin.isOurs(), bytes, error)) {
            return fail(error);
        }
        if (!plugin.setChunk(bytes)) {
            return fail("the plug-in refused the state in " + o.stateFile);
        }
    }
    for (const std::string& setting : o.settings) {
        const std::size_t equals = setting.find('=');
        const std::string name = setting.substr(0, equals), text = setting.substr(equals + 1);
        const int index = findParameter(plugin, name);
        if (index < 0) {
            return fail("unknown parameter '" + name + "' (see --list-params)");
        }
        float value = 0.0f;
        if (!normalisedValue(plugin, index, text, o.normalised, value, error)) {
            return fail(name + ": " + error);
        }
        plugin.setParameter(index, value);
    }
    if (!o.settings.empty() && plugin.isOurs()) {
        // Our parameter writes glide to their targets; a state load jumps. Reloading the
        // state puts the settings in place from the first sample, as a saved state would.
        // (Other plug-ins' chunks are theirs to interpret, so they are left alone.)
        plugin.setChunk(plugin.chunk());
    }
    if (o.listen != 0) {
        // The switches are no parameter and no state: our plug-in takes them through a call
        // of its own, and the state saved below stays as it would be without them.
        if (!plugin.isOurs() || plugin.dispatch(vst2::effVendorSpecific, vendorcall::listen, o.listen) != 1) {
            return fail("--listen works with this suite's plug-in only, which " + pluginPath + " is not");
        }
    }
    if (o.listPresets) {
        listPresets(plugin);
    }
    if (o.listParams) {
        listParameters(plugin);
    }
    if (!o.saveStateFile.empty()) {
        if (!plugin.hasChunks()) {
            return fail("the plug-in keeps no state chunk, so --save-state has nothing to save");
        }
        if (!writeFileAtomically(o.saveStateFile, plugin.chunk(), error)) {
            return fail("cannot write the state file " + o.saveStateFile + ": " + error);
        }
    }
    if (listing || (o.input.empty() && !o.bench)) {
        return 0;
    }

    plugin.start();
    if (o.bench) {
        return bench(plugin, source);
    }

    AudioFile output;
    output.sampleRate = input.sampleRate;
    output.channels = 2;
    output.format = input.format;
    output.formatName = input.formatName;
    if (!canWriteAudioFile(output, source.frames(), o.asFloat, error)) {
        return fail("cannot write " + o.output + ": " + error);
    }
    int latency = 0;   // asked again: an effect may change it until processing starts
    if (!plugin.latency(latency, error)) {
        return fail("the plug-in " + pluginPath + ": " + error);
    }
    // Claim the output's temporary file before the work, so an unwritable place fails at once.
    PartialFile partial(o.output);
    if (!partial.claim(error)) {
        return fail("cannot write " + o.output + ": " + error);
    }
    const StereoBuffer rendered = render(plugin, source, latency, !o.quiet && stderrIsTerminal());
    if (const std::int64_t bad = countNonFinite(rendered); bad > 0) {
        return fail("the plug-in put out " + std::to_string(bad) +
                    " non-finite samples (NaN or infinity); " + o.output + " was not written");
    }
    output.samples.resize(rendered.left.size() * 2);
    for (std::size_t i = 0; i < rendered.left.size(); ++i) {
        output.samples[2 * i] = rendered.left[i];
        output.samples[2 * i + 1] = rendered.right[i];
    }
    if (!writeAudioFile(partial.path(), output, o.asFloat, error) || !partial.commit(error)) {
        return fail("cannot write " + o.output + ": " + error);
    }
    if (!o.quiet) {
        float lowHz = 0.0f, highHz = 0.0f;
        crossoversOf(plugin, lowHz, highHz);
        std::printf("%s -> %s through %s", o.input.c_str(), o.output.c_str(),
                    plugin.effectName().c_str());
        if (latency > 0) {
            std::printf(" (latency of %d frames compensated)", latency);
        }
        std::printf("\n%s, %d channel(s), %.0f Hz, %.2f s\n", input.formatName.c_str(),
                    input.channels, static_cast<double>(input.sampleRate),
                    static_cast<double>(source.frames()) / static_cast<double>(source.sampleRate));
        std::printf("%s", renderSummary(source, rendered, lowHz, highHz).c_str());
    }
    return 0;
}

}   // namespace

int main(int argc, char** argv) {
    installStopCleanup();
    std::string error;
    const std::optional<RenderOptions> options =
        parseRenderOptions(commandLineWords(argc, argv), error);
    if (!options) {
        std::fprintf(stderr, "vevovu-render: %s\n%s", error.c_str(), renderUsage);
        return exitUsage;
    }
    if (options->help) {
        std::printf("%s", renderUsage);
        return 0;
    }
    // What escapes here has unwound run(), whose temporary file is gone with it.
    try {
        return run(*options);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory for this render");
    } catch (const std::exception& e) {
        return fail(std::string("stopped by an exception: ") + e.what());
    } catch (...) {
        return fail("stopped by an exception from the plug-in");
    }
}
