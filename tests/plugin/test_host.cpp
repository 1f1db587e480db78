/*
 * Builds an effect from an entry point, drives it through its C function table and records what it
 * reports back to the host. Every effect gets the same callback, so the records are shared by the
 * whole process and outlive each effect; a test that counts calls has to clear or reset them
 * first. Requests go through the dispatcher, and the text and chunk helpers turn its raw buffers
 * into strings the test owns.
 */
#include "test_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "profile_folder.h"

namespace testhost {

std::vector<AutomateCall>& automateCalls() {
    static std::vector<AutomateCall> calls;
    return calls;
}

int& updateDisplayCalls() {
    static int calls = 0;
    return calls;
}

std::vector<SizeWindowCall>& sizeWindowCalls() {
    static std::vector<SizeWindowCall> calls;
    return calls;
}

std::intptr_t recordingHostCallback(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                    std::intptr_t value, void*, float opt) {
    // Hosts call setParameter from several threads, and the effect may answer each with
    // notices: the record takes one at a time.
    static std::mutex recording;
    // The lock covers only this callback. Tests read and clear the records without it, so they
    // must do so while no other thread is calling an effect.
    const std::lock_guard<std::mutex> lock(recording);
    if (opcode == vst2::audioMasterAutomate) {
        automateCalls().push_back({effect, index, opt, std::this_thread::get_id()});
    } else if (opcode == vst2::audioMasterUpdateDisplay) {
        ++updateDisplayCalls();
    } else if (opcode == vst2::audioMasterSizeWindow) {
        sizeWindowCalls().push_back({effect, index, static_cast<std::int32_t>(value)});
        // Only a resize request is answered with 1; other opcodes, recorded or not, get 0.
        return 1;
    }
    return 0;
}

Effect::Effect(EntryPoint entry) {
    // Must come before the entry call, because constructing the plug-in already creates folders in
    // the profile.
    isolateProfile();
    if (entry != nullptr) {
        effect = entry(recordingHostCallback);
    }
}

Effect::~Effect() { close(); }

void Effect::close() {
    // Reads the effect even after a test has sent effClose itself, so its memory must still be
    // readable then.
    if (effect != nullptr && effect->object != nullptr) {
        dispatch(vst2::effClose);
    }
}

std::intptr_t Effect::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                               float opt) const {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void Effect::processStereo(std::vector<float>& inL, std::vector<float>& inR, std::vector<float>& outL,
                           std::vector<float>& outR) const {
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    // The length of outL sets the frame count, so the other three vectors must be at least as
    // long.
    process(inputs, outputs, static_cast<std::int32_t>(outL.size()));
}

std::string Effect::text(std::int32_t opcode, std::int32_t index, int limit) const {
    char buffer[256];
    // The filler exposes stray writes: for a four-letter text the terminator is at 4, and bytes 5
    // to 255 must still be 0x7f.
    std::memset(buffer, 0x7f, sizeof buffer);
    if (dispatch(opcode, index, 0, buffer) != 1) {
        return "(refused)";
    }
    const void* end = std::memchr(buffer, '\0', static_cast<std::size_t>(limit));
    EXPECT_NE(end, nullptr) << "text of opcode " << opcode << " not terminated within " << limit << " bytes";
    // Nothing is written past the terminator.
    const std::size_t length = end != nullptr ? static_cast<const char*>(end) - buffer : 0;
    for (std::size_t i = length + 1; i < sizeof buffer; ++i) {
        if (buffer[i] != 0x7f) {
            ADD_FAILURE() << "opcode " << opcode << " wrote past its terminator at " << i;
            break;
        }
    }
    return std::string(buffer, length);
}

std::string Effect::chunk() const {
    void* data = nullptr;
    const std::intptr_t size = dispatch(vst2::effGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr) {
        return {};
    }
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::intptr_t Effect::setChunk(const std::string& bytes) const { return setChunk(bytes.data(), bytes.size()); }

std::intptr_t Effect::setChunk(const void* data, std::size_t size) const {
    // Host data is valid only during the call and carries no terminator: pass a copy that
    // ends exactly at its size.
    std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    // With size 0 the copy is empty and the pointer passed may be null.
    return dispatch(vst2::effSetChunk, 0, static_cast<std::intptr_t>(size), copy.data());
}

}  // namespace testhost
