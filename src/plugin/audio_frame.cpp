#include "plugin/audio_frame.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

#include "dsp/engine/listen_mode.h"
#include "platform/denormal_mode.h"
#include "plugin/effect_identity.h"
#include "plugin/fault_host.h"
#include "shield/host_shield.h"
#include "plugin/widener_plugin.h"

namespace {

constexpr float silenceThreshold = 1e-6f;   // linear, absolute sample value
constexpr std::int32_t sleepAfterSilentBlocks = 50;
constexpr float lowestSampleRateHz = 8000.0f;
constexpr float highestSampleRateHz = 384000.0f;
constexpr int sampleRateTimeoutMs = 250;
constexpr int resetTimeoutMs = 50;

void fillZeros(float* out, std::int32_t frames) {
    std::memset(out, 0, static_cast<std::size_t>(frames) * sizeof(float));
}

// Magnitudes compared as bit patterns order like the values, so the silent-input scan
// vectorises without fast-math; a NaN counts as loud.
const std::uint32_t silenceThresholdBits = std::bit_cast<std::uint32_t>(silenceThreshold);

std::uint32_t isLoud(float x) {
    return (std::bit_cast<std::uint32_t>(x) & 0x7fffffffu) >= silenceThresholdBits ? 1u : 0u;
}

// Whether any sample of the block reaches the silence threshold.
bool anyLoud(const float* left, const float* right, std::int32_t frames) {
    std::uint32_t loud = 0;
    for (std::int32_t i = 0; i < frames; ++i) {
        loud |= isLoud(left[i]) | isLoud(right[i]);
    }
    return loud != 0;
}

// The faulting block's own pass-through. The fault may have been the host's buffers
// themselves (unreadable input, unwritable output), so the copy runs under a guard of its
// own, then silence does, and a further fault is not logged again.
void passThroughAfterFault(float** inputs, float** outputs, std::int32_t sampleFrames) {
    const FaultReporter quiet = [](const char*, const FaultRecord&) {};
    auto copy = [&] { passThrough(inputs, outputs, effectInputCount, effectOutputCount, sampleFrames); };
    if (runGuarded(shieldComponent::processReplacing, quiet, copy)) {
        return;
    }
    auto silence = [&] { passThrough(nullptr, outputs, effectInputCount, effectOutputCount, sampleFrames); };
    runGuarded(shieldComponent::processReplacing, quiet, silence);
}

}  // namespace

void passThrough(float** inputs, float** outputs, std::int32_t numInputs, std::int32_t numOutputs,
                 std::int32_t sampleFrames) {
    if (outputs == nullptr || numOutputs <= 0 || sampleFrames <= 0) {
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(sampleFrames) * sizeof(float);
    float* outL = outputs[0];
    float* outR = (numOutputs >= 2 && outputs[1] != nullptr) ? outputs[1] : outL;
    if (inputs != nullptr && numInputs > 0 && inputs[0] != nullptr) {
        const float* inL = inputs[0];
        const float* inR = (numInputs >= 2 && inputs[1] != nullptr) ? inputs[1] : inL;
        // An output that is its input (in-place buffers) already holds it.
        if (outL != nullptr && outL != inL) {
            std::memmove(outL, inL, bytes);
        }
        if (outR != nullptr && inR != nullptr && outR != inR && outR != outL) {
            std::memmove(outR, inR, bytes);
        }
        return;
    }
    if (outL != nullptr) {
        std::memset(outL, 0, bytes);
    }
    if (outR != nullptr && outR != outL) {
        std::memset(outR, 0, bytes);
    }
}

void processReplacingFrame(WidenerPlugin* plugin, float** inputs, float** outputs, std::int32_t sampleFrames) {
    if (plugin == nullptr || outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr ||
        sampleFrames <= 0) {
        return;
    }
    if (inputs == nullptr || inputs[0] == nullptr) {
        fillZeros(outputs[0], sampleFrames);
        fillZeros(outputs[1], sampleFrames);
        return;
    }
    // Raised before reconfiguring is read, and lowered on every path: see waitForAudioIdle.
    plugin->busyCount.fetch_add(1);
    if (plugin->reconfiguring.load()) {
        fillZeros(outputs[0], sampleFrames);
        fillZeros(outputs[1], sampleFrames);
    } else {
        auto work = [&] { plugin->processBlock(inputs, outputs, sampleFrames); };
        if (!shielded(shieldComponent::processReplacing, work)) {
            // The guard logged the fault (and restored a stack guard page); from now on every
            // block passes through until the shield is reset.
            plugin->shieldTripped = 1;
            passThroughAfterFault(inputs, outputs, sampleFrames);
        }
    }
    plugin->busyCount.fetch_sub(1);
}

void WidenerPlugin::processBlock(float** inputs, float** outputs, std::int32_t sampleFrames) {
    const ScopedFlushDenormals flush;   // restored on every return below, and by the guard after a fault
    injectFault(FaultSite::processBlock, faultHostOf(this));
    // Read once, so both switches change together at a block's start.
    const std::uint8_t listening = listenMode.load() & listen::all;
    if (shieldTripped != 0 || hostBypassed != 0) {
        passThrough(inputs, outputs, effectInputCount, effectOutputCount, sampleFrames);
        // The output is the input: delta gives silence, mono the input's mono sum.
        applyListening(listening, outputs[0], outputs[1], outputs[0], outputs[1], sampleFrames);
        return;
    }
    const float* inL = inputs[0];
    const float* inR = inputs[1] != nullptr ? inputs[1] : inputs[0];   // a mono host
    float* outL = outputs[0];
    float* outR = outputs[1];

    // The input is scanned before anything is written, so in-place buffers are read first.
    const bool loudInput = anyLoud(inL, inR, sampleFrames);
    if (loudInput) {
        silentBlocks = 0;
        sleeping = 0;
    } else if (sleeping != 0) {
        // Asleep, the input has stayed below the silence threshold: every switch gives silence.
        fillZeros(outL, sampleFrames);
        fillZeros(outR, sampleFrames);
        engine.meter.decaySilentBlock();
        return;
    }

    bool loudOutput = false;
    if ((listening & listen::delta) == 0) {
        engine.processBlock(inL, inR, outL, outR, sampleFrames);
        loudOutput = anyLoud(outL, outR, sampleFrames);   // what the engine made, before mono
        applyListening(listening, inL, inR, outL, outR, sampleFrames);
    } else {
        // In-place buffers lose the input as the engine writes, so delta keeps each chunk's
        // input aside and runs the engine over the same chunks it takes by itself.
        for (std::int32_t start = 0; start < sampleFrames; start += SpatialEngine::chunkFrames) {
            const int n = std::min<int>(sampleFrames - start, SpatialEngine::chunkFrames);
            std::copy(inL + start, inL + start + n, listenInput.left.begin());
            std::copy(inR + start, inR + start + n, listenInput.right.begin());
            engine.processBlock(listenInput.left.data(), listenInput.right.data(), outL + start,
                                outR + start, n);
            loudOutput = anyLoud(outL + start, outR + start, n) || loudOutput;
            applyListening(listening, listenInput.left.data(), listenInput.right.data(), outL + start,
                           outR + start, n);
        }
    }

    if (!loudInput && !loudOutput) {
        if (++silentBlocks == sleepAfterSilentBlocks) {
            sleeping = 1;
            engine.meter.resetForSilence();
        }
    } else {
        silentBlocks = 0;
    }
}

void WidenerPlugin::resetShield() { shieldTripped = 0; }

bool WidenerPlugin::waitForAudioIdle(int timeoutMs) {
    // Sequentially consistent with the audio side, which raises busyCount before it reads
    // reconfiguring: either it sees the flag and outputs silence, or this side sees the count.
    reconfiguring.exchange(true);
    const auto start = std::chrono::steady_clock::now();
    while (busyCount.load() > 0) {
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) {
            return false;   // reconfiguring stays raised: the caller lowers it
        }
        std::this_thread::yield();
        if (busyCount.load() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

bool WidenerPlugin::changeSampleRate(float rate) {
    if (!(rate >= lowestSampleRateHz && rate <= highestSampleRateHz)) {
        return false;
    }
    if (!waitForAudioIdle(sampleRateTimeoutMs)) {
        pendingSampleRate.exchange(rate);   // applied by the next effMainsChanged or effSetSampleRate
        reconfiguring.store(false);
        return false;
    }
    pendingSampleRate.store(0.0f);
    // Exactly 8000 Hz is not above the floor every rate-dependent set-up applies.
    engine.prepare(rate > lowestSampleRateHz ? rate : 44100.0f);
    silentBlocks = 0;
    sleeping = 0;
    reconfiguring.store(false);
    return true;
}

void WidenerPlugin::resetEngineState() {
    if (!waitForAudioIdle(resetTimeoutMs)) {
        // Audio is still running: only make the new targets take effect at once.
        reconfiguring.store(false);
        engine.snapSmoothing();
        return;
    }
    engine.reset();
    silentBlocks = 0;
    sleeping = 0;
    reconfiguring.store(false);
}
