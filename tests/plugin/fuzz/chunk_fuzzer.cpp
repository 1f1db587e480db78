// Feeds effSetChunk arbitrary bytes, as text (with the state prefix) and as raw or binary
// data, and checks what a host would see afterwards: every parameter within 0..1, the
// program within 0..31, texts terminated within their limits, a chunk that reads back to
// itself, and audio that stays finite and bounded while the states jump between inputs.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/effect_descriptor.h"
#include "state/state_text.h"
#include "vst2/vst2_abi.h"

namespace {

std::intptr_t quietHost(vst2::AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float) { return 0; }

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "chunk fuzzer: %s\n", what);
        std::abort();
    }
}

std::intptr_t dispatch(vst2::AEffect* fx, std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                       void* ptr = nullptr) {
    return fx->dispatcher(fx, opcode, index, value, ptr, 0.0f);
}

void requireText(vst2::AEffect* fx, std::int32_t opcode, std::int32_t index, int limit) {
    char buffer[128];
    std::memset(buffer, 0x7f, sizeof buffer);
    dispatch(fx, opcode, index, 0, buffer);
    const char* end = static_cast<const char*>(std::memchr(buffer, '\0', static_cast<std::size_t>(limit)));
    require(end != nullptr, "a host text is not terminated within its limit");
    for (const char* p = end + 1; p < buffer + sizeof buffer; ++p) {
        require(*p == 0x7f, "a host text was written past its terminator");
    }
}

std::string chunkOf(vst2::AEffect* fx) {
    void* data = nullptr;
    const std::intptr_t size = dispatch(fx, vst2::effGetChunk, 0, 0, &data);
    require(size > 0 && data != nullptr, "effGetChunk gave nothing");
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Stereo noise of peak 0.5, going on from input to input as a host's stream does.
struct Noise {
    std::uint32_t state = 22222u;
    float next() {
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f) * 0.5f;
    }
};

// The loudest any setting makes of that noise in steady state is about 5.5 (+12 dB of
// master, full width); a state jump may add at most +6 dB to the louder of its two states.
// Bursts from a jump went to 2000 and more.
constexpr float loudestOutput = 11.0f;

// Blocks of noise through processReplacing: every output sample finite and within bounds.
void requireBoundedAudio(vst2::AEffect* fx, int blocks) {
    static Noise noise;
    float left[64], right[64], outL[64], outR[64];
    float* inputs[2] = {left, right};
    float* outputs[2] = {outL, outR};
    for (int block = 0; block < blocks; ++block) {
        for (int i = 0; i < 64; ++i) {
            left[i] = noise.next();
            right[i] = noise.next();
        }
        fx->processReplacing(fx, inputs, outputs, 64);
        for (int i = 0; i < 64; ++i) {
            require(std::isfinite(outL[i]) && std::isfinite(outR[i]), "the output is not finite");
            require(std::fabs(outL[i]) <= loudestOutput && std::fabs(outR[i]) <= loudestOutput,
                    "the output burst far above the signal");
        }
    }
}

vst2::AEffect* effect() {
    static vst2::AEffect* fx = [] {
        // Building an instance forms the session-file path, which creates its folders: keep
        // them out of the real profile.
        static char profile[] = "/tmp/vz-fuzz-profile-XXXXXX";
        if (mkdtemp(profile) != nullptr) {
            setenv("XDG_CONFIG_HOME", profile, 1);
        }
        return createEffect(quietHost);   // one instance: states carry over between inputs
    }();
    return fx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    vst2::AEffect* fx = effect();
    // Audio runs while the state is loaded, as in a host that loads a state while playing.
    requireBoundedAudio(fx, 1);
    // The first byte picks the form: text (the prefix put in front), or the bytes as they are.
    std::vector<char> chunk;
    if ((data[0] & 1) == 0) {
        chunk.assign(stateTextPrefix, stateTextPrefix + stateTextPrefixLength);
    }
    chunk.insert(chunk.end(), data + 1, data + size);
    // Host data: exactly the stated size, no terminator after it.
    std::vector<char> hostCopy(chunk);
    dispatch(fx, vst2::effSetChunk, 0, static_cast<std::intptr_t>(hostCopy.size()),
             hostCopy.empty() ? nullptr : hostCopy.data());

    for (int i = 0; i < 29; ++i) {
        const float v = fx->getParameter(fx, i);
        require(v >= 0.0f && v <= 1.0f, "a parameter left 0..1");
        requireText(fx, vst2::effGetParamDisplay, i, vst2::maxParamStrLen);
    }
    const std::intptr_t program = dispatch(fx, vst2::effGetProgram);
    require(program >= 0 && program <= 31, "the program left 0..31");
    requireText(fx, vst2::effGetProgramName, 0, vst2::maxProgNameLen);

    const std::string saved = chunkOf(fx);
    require(saved.size() <= 281, "the state text is too long");
    dispatch(fx, vst2::effSetChunk, 0, static_cast<std::intptr_t>(saved.size()), const_cast<char*>(saved.data()));
    require(chunkOf(fx) == saved, "the state text does not read back to itself");

    // The jump from the previous input's state to this one, and on into the next.
    requireBoundedAudio(fx, 8);
    return 0;
}
