/*
 * Loads a VST 2 effect, prepares it, feeds it audio on a separate thread and shuts it down again.
 * A session runs through open, then editorSize and openEditor, then startAudio, and ends in close;
 * everything after open relies on the effect pointer that open sets. The opened, resumed and
 * editorOpen flags record how far it got, and close undoes just those steps. The frame resizer
 * lives outside the session because the effect's callback receives no session pointer.
 */
#include "host_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/audio_file.h"
#include "common/built_in_material.h"
#include "platform/ascii_text.h"
#include "platform/environment.h"

namespace {

constexpr std::int32_t audioMasterVersion = 1;
constexpr std::int32_t audioMasterCanDo = 37;

// Shared by the whole process: opening another session replaces the resizer for the earlier one
// too.
FrameResizer frameResizer = nullptr;

// The effect may call this from inside its entry point, before the session has stored the effect,
// so it must not depend on session state.
std::intptr_t hostCallback(vst2::AEffect*, std::int32_t opcode, std::int32_t index,
                           std::intptr_t value, void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return vst2::vstVersion;
        case audioMasterCanDo:
            return ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0
                       ? 1
                       : 0;
        case vst2::audioMasterSizeWindow:
            // index carries the width and value the height. Answering 0 tells the effect that the
            // frame was not resized.
            if (frameResizer == nullptr || index < 1 || value < 1) {
                return 0;
            }
            frameResizer(index, static_cast<int>(value));
            return 1;
        default: return 0;
    }
}

// A program by number, else by name in any letter case; -1 when there is none.
int findProgram(vst2::AEffect* effect, const std::string& name) {
    char* end = nullptr;
    const long number = std::strtol(name.c_str(), &end, 10);
    // The text counts as a number only if strtol consumed all of it: "12" is the zero-based index
    // 12, while "12 Strings" is looked up as a name. A number out of range gives -1 without trying
    // the names.
    if (end != name.c_str() && *end == '\0') {
        return number >= 0 && number < effect->numPrograms ? static_cast<int>(number) : -1;
    }
    for (int i = 0; i < effect->numPrograms; ++i) {
        char text[64] = {};
        effect->dispatcher(effect, vst2::effGetProgramNameIndexed, i, 0, text, 0.0f);
        if (equalsIgnoringCase(text, name)) {
            return i;
        }
    }
    return -1;
}

// The material the audio thread loops: the input file (its first two channels), else the
// built-in material.
bool loadMaterial(const HostOptions& o, std::vector<float>& left, std::vector<float>& right) {
    if (o.input.empty()) {
        StereoBuffer material = builtInMaterial(10.0f, hostSampleRate);
        left = std::move(material.left);
        right = std::move(material.right);
        return true;
    }
    AudioFile audio;
    std::string error;
    if (!readAudioFile(o.input, audio, error)) {
        std::fprintf(stderr, "vevovu-host: %s: %s\n", o.input.c_str(), error.c_str());
        return false;
    }
    const std::int64_t frames = audio.frames();
    // playAudio takes its position modulo the length, so empty material would divide by zero.
    if (frames < 1) {
        std::fprintf(stderr, "vevovu-host: %s holds no samples\n", o.input.c_str());
        return false;
    }
    left.resize(static_cast<std::size_t>(frames));
    right.resize(static_cast<std::size_t>(frames));
    for (std::int64_t f = 0; f < frames; ++f) {
        // Samples are interleaved. For frame 2, a stereo file reads samples 4 and 5, a six-channel
        // file 12 and 13, and a mono file sample 2 for both sides.
        left[f] = audio.samples[f * audio.channels];
        right[f] = audio.samples[f * audio.channels + (audio.channels > 1 ? 1 : 0)];
    }
    return true;
}

// Feeds the effect one block every 10 ms, as a sound card would, until told to stop.
void playAudio(vst2::AEffect* effect, const std::vector<float>& left,
               const std::vector<float>& right, bool silent, const std::atomic<bool>& stop) {
    std::vector<float> inL(hostBlockFrames), inR(hostBlockFrames), outL(hostBlockFrames),
        outR(hostBlockFrames);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    std::size_t position = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop.load()) {
        for (int i = 0; i < hostBlockFrames; ++i) {
            inL[i] = silent ? 0.0f : left[position];
            inR[i] = silent ? 0.0f : right[position];
            // Wraps within a block, so the loop has no gap: with 1000 frames, the third block
            // plays 960 to 999, then 0 to 439.
            position = (position + 1) % left.size();
        }
        // The output buffers are overwritten by the next block and never played.
        effect->processReplacing(effect, inputs, outputs, hostBlockFrames);
        // The deadline advances from the previous deadline, not from the current time, so
        // processing time does not add up as drift. After a late block, the following ones run
        // without sleeping until they have caught up.
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
}

// The parts are joined without a separator, so the program folder has to end in one.
std::string defaultPlugin() {
#ifdef _WIN32
    return programFolder() + "..\\plugin\\" + ownPluginFileName();
#else
    return programFolder() + "../plugin/" + ownPluginFileName();
#endif
}

}   // namespace

HostSession::~HostSession() { close(); }

bool HostSession::open(const HostOptions& o, const HostFeatures& features, FrameResizer resizer) {
    // Must come before the module is loaded, so that the plug-in finds the changed folder from its
    // first lookup.
    if (!o.appData.empty()) {
        setEnvironmentVariable(features.appDataVariable, o.appData.c_str());
    }
    const std::string path = o.plugin.empty() ? defaultPlugin() : o.plugin;
    openPluginModule(module, path);
    if (module.entry == nullptr) {
        std::fprintf(stderr, "vevovu-host: %s: %s\n", path.c_str(), module.error.c_str());
        return false;
    }
    // Set before the entry point runs, because the effect can already call back from there.
    frameResizer = resizer;
    vst2::AEffect* candidate = module.entry(hostCallback);
    if (candidate == nullptr || candidate->magic != vst2::effectMagic) {
        std::fprintf(stderr, "vevovu-host: %s is not a VST 2 effect\n", path.c_str());
        return false;
    }
    if ((candidate->flags & vst2::effFlagsHasEditor) == 0) {
        std::fprintf(stderr, "vevovu-host: the plug-in offers no editor\n");
        return false;
    }
    if (!loadMaterial(o, left, right)) {
        return false;
    }
    // Stored only after all checks have passed; until opened is set, close dispatches nothing.
    effect = candidate;
    dispatch(vst2::effOpen);
    // Set before the program lookup, so that a failure there still leads to effClose when the
    // session is closed or destroyed.
    opened = true;
    // Sample rate and block size are given while the effect is suspended, ahead of effMainsChanged
    // with 1.
    dispatch(vst2::effSetSampleRate, 0, 0, nullptr, hostSampleRate);
    dispatch(vst2::effSetBlockSize, 0, hostBlockFrames);
    if (!o.preset.empty()) {
        const int program = findProgram(effect, o.preset);
        if (program < 0) {
            std::fprintf(stderr, "vevovu-host: no program \"%s\"\n", o.preset.c_str());
            return false;
        }
        dispatch(vst2::effSetProgram, 0, program);
    }
    dispatch(vst2::effMainsChanged, 0, 1);
    resumed = true;
    return true;
}

bool HostSession::editorSize(int& width, int& height) const {
    // The effect points this at a rectangle of its own, which the host reads but does not free.
    vst2::ERect* rect = nullptr;
    effect->dispatcher(effect, vst2::effEditGetRect, 0, 0, &rect, 0.0f);
    if (rect == nullptr || rect->right - rect->left < 1 || rect->bottom - rect->top < 1) {
        return false;
    }
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return true;
}

bool HostSession::openEditor(void* parent, std::intptr_t value) {
    // Only an answer of exactly 1 counts as open, and only then does close send effEditClose.
    editorOpen = dispatch(vst2::effEditOpen, 0, value, parent) == 1;
    if (!editorOpen) {
        std::fprintf(stderr, "vevovu-host: the editor did not open\n");
    }
    return editorOpen;
}

void HostSession::startAudio(bool silent) {
    // Cleared so that audio can start again after an earlier stopAudioThread.
    stopAudio.store(false);
    // The thread works on references, so left and right must stay unchanged until it is joined. A
    // thread still running must be stopped first: assigning over a joinable std::thread ends the
    // program.
    audio = std::thread(playAudio, effect, std::cref(left), std::cref(right), silent,
                        std::cref(stopAudio));
}

void HostSession::stopAudioThread() {
    stopAudio.store(true);
    // False when audio was never started or has already been joined, so repeated calls do nothing
    // here.
    if (audio.joinable()) {
        audio.join();
    }
}

void HostSession::printParameters() const {
    for (int i = 0; i < effect->numParams; ++i) {
        char name[64] = {};
        effect->dispatcher(effect, vst2::effGetParamName, i, 0, name, 0.0f);
        std::printf("parameter %d %s %.7f\n", i, name,
                    static_cast<double>(effect->getParameter(effect, i)));
    }
    // Flushed so that a script reading through a pipe gets the lines at once.
    std::fflush(stdout);
}

void HostSession::close() {
    // Comes first, because the audio thread would otherwise call processReplacing on an effect
    // being suspended or closed.
    stopAudioThread();
    // Without a successful effOpen, effect may still be null and dispatch would dereference it.
    if (!opened) {
        return;
    }
    if (editorOpen) {
        dispatch(vst2::effEditClose);
        editorOpen = false;
    }
    if (resumed) {
        dispatch(vst2::effMainsChanged, 0, 0);
        resumed = false;
    }
    dispatch(vst2::effClose);
    opened = false;
}
