/*
 * Drives one VST 2 effect through the function pointers of its descriptor. open() calls the entry
 * point, checks what it returns and sets the effect up while it is suspended; start() resumes it,
 * process() passes each block through buffers the object owns, and the destructor stops and closes
 * it. Names, programs and state travel through dispatch(). In the other direction hostCallback
 * answers the effect from two variables that open() sets for the whole process, so a later open()
 * changes the answers for earlier effects too.
 */
#include "render/hosted_plugin.h"

#include <algorithm>
#include <cstring>

namespace {

// Host opcodes the tool answers (the plug-in's own definitions name only two of them).
constexpr std::int32_t audioMasterVersion = 1;
constexpr std::int32_t audioMasterCurrentId = 2;
constexpr std::int32_t audioMasterGetSampleRate = 16;
constexpr std::int32_t audioMasterGetBlockSize = 17;
constexpr std::int32_t audioMasterGetCurrentProcessLevel = 23;
constexpr std::int32_t audioMasterGetVendorString = 32;
constexpr std::int32_t audioMasterGetProductString = 33;
constexpr std::int32_t audioMasterGetVendorVersion = 34;
constexpr std::int32_t audioMasterCanDo = 37;
constexpr std::int32_t processLevelOffline = 4;

constexpr std::int32_t effStartProcess = 71;
constexpr std::int32_t effStopProcess = 72;
constexpr std::int32_t effSetProcessPrecision = 77;

// The rate and block size the effects of this process run at; the callback may be asked
// inside the entry point, before the host knows which effect is asking.
float hostSampleRate = 44100.0f;
int hostBlockFrames = 512;

// May run while the entry point is still building the effect, so it relies on nothing but the two
// variables above. An opcode without an answer returns 0, which an effect takes as unsupported.
std::intptr_t hostCallback(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t,
                           void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return vst2::vstVersion;
        case audioMasterCurrentId: return 0;
        case audioMasterGetSampleRate: return static_cast<std::intptr_t>(hostSampleRate);
        case audioMasterGetBlockSize: return hostBlockFrames;
        case audioMasterGetCurrentProcessLevel: return processLevelOffline;
        case audioMasterGetVendorString:
        case audioMasterGetProductString:
            if (ptr != nullptr) {
                std::strncpy(static_cast<char*>(ptr), "vevovu-render", vst2::maxVendorStrLen - 1);
                return 1;
            }
            return 0;
        case audioMasterGetVendorVersion: return 1000;
        case audioMasterCanDo: return 0;   // no time info, no events, no windows
        default: return 0;   // automation notices and everything else: nothing to do offline
    }
}

// Beyond these the descriptor is garbage, not a plug-in: a host would spend minutes asking
// two thousand million parameter names, or allocate for a latency of hours.
constexpr int mostParameters = 65536;
constexpr int mostPrograms = 65536;
constexpr int mostChannels = 64;
// 16777216 frames, about 350 seconds at 48 kHz.
constexpr int mostLatencyFrames = 1 << 24;

// Returns the reason for refusing, or an empty string to accept. The magic number comes first,
// because without it the other fields mean nothing. An effect without inputs is accepted, one
// without outputs is not.
std::string checkDescriptor(const vst2::AEffect& effect) {
    if (effect.magic != vst2::effectMagic) {
        return "the entry point returned something that is not a VST 2 effect";
    }
    if (effect.dispatcher == nullptr || effect.setParameter == nullptr ||
        effect.getParameter == nullptr) {
        return "the effect lacks its dispatcher or parameter functions";
    }
    if (effect.processReplacing == nullptr || (effect.flags & vst2::effFlagsCanReplacing) == 0) {
        return "the effect cannot process in replacing mode";
    }
    if (effect.numOutputs < 1 || effect.numOutputs > mostChannels || effect.numInputs < 0 ||
        effect.numInputs > mostChannels) {
        return "the effect has " + std::to_string(effect.numInputs) + " inputs and " +
               std::to_string(effect.numOutputs) + " outputs";
    }
    if (effect.numParams < 0 || effect.numParams > mostParameters) {
        return "the effect claims " + std::to_string(effect.numParams) + " parameters (at most " +
               std::to_string(mostParameters) + " are hosted)";
    }
    if (effect.numPrograms < 0 || effect.numPrograms > mostPrograms) {
        return "the effect claims " + std::to_string(effect.numPrograms) + " programs (at most " +
               std::to_string(mostPrograms) + " are hosted)";
    }
    return {};
}

}   // namespace

HostedPlugin::~HostedPlugin() {
    // `effect` stays null until open() has accepted a descriptor, so a refused one is never
    // called.
    if (effect == nullptr) {
        return;
    }
    // A destructor must not let an exception out: one the effect throws here ends with it.
    try {
        // Undoes start() in reverse order; an effect that was opened but not started is only
        // closed.
        if (running) {
            dispatch(effStopProcess);
            dispatch(vst2::effMainsChanged, 0, 0);
        }
        // Has to come last: a VST 2 effect releases itself here, descriptor included.
        dispatch(vst2::effClose);
    } catch (...) {
    }
}

bool HostedPlugin::open(PluginEntry entry, float rate, int frames, std::string& error) {
    // Set before the entry point runs, or an effect asking from inside it would be told the
    // previous rate and block size.
    hostSampleRate = sampleRate = rate;
    hostBlockFrames = blockFrames = frames;
    vst2::AEffect* candidate = nullptr;
    try {
        candidate = entry(hostCallback);
    } catch (...) {
        error = "the entry point threw an exception";
        return false;
    }
    if (candidate == nullptr) {
        error = "the entry point returned no effect";
        return false;
    }
    // Has to precede checkDescriptor, which reads the fields through this pointer.
    if (!isReadableMemory(candidate, sizeof *candidate)) {
        error = "the entry point returned an address that cannot be read";
        return false;
    }
    if (const std::string why = checkDescriptor(*candidate); !why.empty()) {
        error = why;
        return false;
    }
    // From here on the destructor closes the effect, also when the latency check below makes
    // open() fail.
    effect = candidate;
    dispatch(vst2::effOpen);
    dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(vst2::effSetBlockSize, 0, frames);
    // Value 0 selects 32-bit samples, matching the float buffers given to processReplacing.
    dispatch(effSetProcessPrecision, 0, 0);
    const auto buffers = [frames](int count, std::vector<std::vector<float>>& storage,
                                  std::vector<float*>& pointers) {
        // At least two buffers, so process() can index left and right even for a mono effect or
        // one without inputs. The pointers collected below stay valid only while this storage is
        // not resized.
        storage.assign(static_cast<std::size_t>(std::max(count, 2)),
                       std::vector<float>(static_cast<std::size_t>(frames)));
        pointers.clear();
        for (auto& b : storage) {
            pointers.push_back(b.data());
        }
    };
    buffers(effect->numInputs, inputBuffers, inputPointers);
    buffers(effect->numOutputs, outputBuffers, outputPointers);
    int reported = 0;
    return latency(reported, error);
}

bool HostedPlugin::latency(int& frames, std::string& error) const {
    // A negative delay counts as none.
    frames = std::max(0, effect->initialDelay);
    if (frames > mostLatencyFrames) {
        error = "the effect reports a latency of " + std::to_string(frames) + " frames (at most " +
                std::to_string(mostLatencyFrames) + " are compensated)";
        return false;
    }
    return true;
}

// Needs an `effect` set by open(), as there is no null check. An exception from the effect passes
// through to the caller.
std::intptr_t HostedPlugin::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                     void* ptr, float opt) const {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

bool HostedPlugin::isOurs() const {
    return effect->uniqueID == vst2::fourCharCode('V', 'W', 'I', 'D');
}

namespace {

// Hosts give more room than the limits; a plug-in that writes past them is caught here.
std::string textAnswer(const HostedPlugin& plugin, std::int32_t opcode, std::int32_t index) {
    char buffer[256] = {};
    plugin.dispatch(opcode, index, 0, buffer);
    // Ends the text even if the effect filled the whole buffer; an effect that writes nothing
    // yields an empty string.
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

}   // namespace

std::string HostedPlugin::parameterName(int index) const {
    return textAnswer(*this, vst2::effGetParamName, index);
}
std::string HostedPlugin::parameterLabel(int index) const {
    return textAnswer(*this, vst2::effGetParamLabel, index);
}
std::string HostedPlugin::parameterDisplay(int index) const {
    return textAnswer(*this, vst2::effGetParamDisplay, index);
}
std::string HostedPlugin::effectName() const {
    return textAnswer(*this, vst2::effGetEffectName, 0);
}

std::string HostedPlugin::programName(int index) const {
    char buffer[256] = {};
    if (dispatch(vst2::effGetProgramNameIndexed, index, 0, buffer) != 1) {
        // Older effects only name the current program.
        const std::intptr_t current = dispatch(vst2::effGetProgram);
        // The name can only be had by selecting the program, so the effect switches for a moment
        // and is then put back on the one it had.
        dispatch(vst2::effSetProgram, 0, index);
        dispatch(vst2::effGetProgramName, 0, 0, buffer);
        dispatch(vst2::effSetProgram, 0, current);
    }
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

void HostedPlugin::setProgram(int index) const { dispatch(vst2::effSetProgram, 0, index); }

std::string HostedPlugin::chunk() const {
    void* data = nullptr;
    // Index 0 asks for the whole bank, as setChunk sends it. The memory belongs to the effect, so
    // the bytes are copied out before another call can change them; the explicit size keeps zero
    // bytes inside the chunk.
    const std::intptr_t size = dispatch(vst2::effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr) {
        return {};
    }
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool HostedPlugin::setChunk(const std::string& bytes) const {
    std::vector<char> copy(bytes.begin(), bytes.end());   // host data, valid only during the call
    return dispatch(vst2::effSetChunk, 0, static_cast<std::intptr_t>(copy.size()), copy.data()) !=
           0;
}

void HostedPlugin::start() {
    dispatch(vst2::effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    // Set last, so the destructor sends the stop calls only if both calls above returned.
    running = true;
}

// `frames` must not exceed the block size given to open(), which is the length of each buffer.
void HostedPlugin::process(const float* left, const float* right, float* outLeft, float* outRight,
                           int frames) {
    const std::size_t n = static_cast<std::size_t>(frames);
    for (std::size_t c = 0; c < inputBuffers.size(); ++c) {
        const float* from = c == 0 ? left : (c == 1 ? right : nullptr);
        if (from != nullptr) {
            std::copy(from, from + n, inputBuffers[c].begin());
        } else {
            // Cleared for each block, since the effect is free to write into its input buffers.
            std::fill(inputBuffers[c].begin(),
                      inputBuffers[c].begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
        }
    }
    if (effect->numInputs == 1) {
        // A mono-input effect gets the mix, as a host folds a stereo track into one input.
        for (std::size_t i = 0; i < n; ++i) {
            // Replaces the left channel copied above: 0.8 and 0.2 give 0.5, and equal sides keep
            // their level.
            inputBuffers[0][i] = 0.5f * (left[i] + right[i]);
        }
    }
    effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), frames);
    const bool monoOut = effect->numOutputs == 1;
    std::copy(outputBuffers[0].begin(), outputBuffers[0].begin() + static_cast<std::ptrdiff_t>(n),
              outLeft);
    // The second buffer exists for a mono effect too, but nothing fills it, so the right side
    // takes the first. Outputs beyond the second are dropped.
    const auto& second = monoOut ? outputBuffers[0] : outputBuffers[1];
    std::copy(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(n), outRight);
}
