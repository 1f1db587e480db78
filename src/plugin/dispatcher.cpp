#include "plugin/dispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "dsp/engine/listen_mode.h"
#include "platform/ansi_text.h"
#include "plugin/editor_link.h"
#include "plugin/effect_identity.h"
#include "plugin/widener_plugin.h"
#include "state/factory_presets.h"
#include "state/state_text.h"
#include "vst2/vendor_calls.h"

namespace {

// Copies at most limit - 1 bytes of text and the terminator; nothing beyond it, since hosts
// give buffers of the minimum size.
void copyText(void* ptr, const char* text, int limit) {
    const std::size_t length = std::min(std::strlen(text), static_cast<std::size_t>(limit - 1));
    std::memcpy(ptr, text, length);
    static_cast<char*>(ptr)[length] = '\0';
}

// A program name as the host shows it: the ANSI code page, cut to 23 characters.
void copyProgramName(void* ptr, int program) {
    std::string name = toAnsiText(factoryPresets[program].name);
    if (name.size() > 63) {   // the converted name goes through a 64-byte buffer
        name.resize(63);
    }
    copyText(ptr, name.c_str(), vst2::maxProgNameLen);
}

std::intptr_t canDo(const char* text) {
    static constexpr const char* yes[] = {"receiveVstTimeInfo", "conformsToWindowRules", "bypass", "1in2out",
                                          "2in2out", "plugAsChannelInsert", "plugAsSend"};
    static constexpr const char* no[] = {"receiveVstMidiEvent", "sendVstMidiEvent"};
    for (const char* t : yes) {
        if (std::strcmp(text, t) == 0) {
            return 1;
        }
    }
    for (const char* t : no) {
        if (std::strcmp(text, t) == 0) {
            return -1;
        }
    }
    return 0;
}

static_assert(vendorcall::listenMono == listen::mono && vendorcall::listenDelta == listen::delta);

bool validParameter(std::int32_t index) { return static_cast<std::uint32_t>(index) < parameterCount; }

bool acceptedSampleRate(float rate) { return rate >= 8000.0f && rate <= 384000.0f; }

}  // namespace

std::intptr_t dispatch(vst2::AEffect* effect, WidenerPlugin* plugin, std::int32_t opcode, std::int32_t index,
                       std::intptr_t value, void* ptr, float opt) {
    if (effect == nullptr || opcode > 60) {
        return 0;
    }
    // A closed descriptor answers nothing: a late call finds no instance, whatever it asks.
    if (plugin == nullptr) {
        return opcode == vst2::effClose || opcode == vst2::effEditClose ? 1 : 0;
    }
    switch (opcode) {
        case vst2::effClose:
            plugin->teardown();
            delete plugin;
            // The descriptor stays allocated: a late call finds no instance.
            effect->object = nullptr;
            effect->user = nullptr;
            return 1;
        case vst2::effSetProgram:
            if (static_cast<std::uintptr_t>(value) < factoryPresetCount) {
                plugin->loadProgram(static_cast<int>(value));
            }
            return 0;
        case vst2::effGetProgram: return plugin->currentProgram.load();
        case vst2::effGetProgramName:
            if (ptr == nullptr) {
                return 0;
            }
            copyProgramName(ptr, plugin->currentProgram);
            return 1;
        case vst2::effGetParamLabel:
            if (ptr == nullptr || !validParameter(index)) {
                return 0;
            }
            copyText(ptr, parameterLabel(index), vst2::maxParamStrLen);
            return 1;
        case vst2::effGetParamDisplay: {
            if (ptr == nullptr || !validParameter(index)) {
                return 0;
            }
            char text[parameterTextBytes];
            plugin->parameterDisplay(index, text);
            copyText(ptr, text, vst2::maxParamStrLen);
            return 1;
        }
        case vst2::effGetParamName:
            if (ptr == nullptr || !validParameter(index)) {
                return 0;
            }
            copyText(ptr, parameterNames[index], vst2::maxParamStrLen);
            return 1;
        case vst2::effSetBypass:
            // Hosts that read "bypass" as a capability drop their own bypass and send this
            // instead: the input then passes through unchanged until it is cleared.
            plugin->hostBypassed = value != 0 ? 1 : 0;
            return 1;
        case vst2::effCanBeAutomated:
            // Every parameter is automatable; hosts that ask (and many do) hide automation
            // lanes for a parameter answered with 0.
            return validParameter(index) ? 1 : 0;
        case vst2::effSetSampleRate:
            if (acceptedSampleRate(opt) &&
                (std::fabs(opt - plugin->engine.controls.sampleRate) > 1.0f ||
                 plugin->pendingSampleRate.load() > 0.0f)) {
                plugin->changeSampleRate(opt);
            }
            return 0;
        case vst2::effMainsChanged:
            // Suspend and resume alike: a sample rate whose change timed out is applied now.
            if (const float pending = plugin->pendingSampleRate.load(); acceptedSampleRate(pending)) {
                plugin->changeSampleRate(pending);
            }
            return 0;
        case vst2::effEditGetRect: {
            vst2::ERect* rect = plugin->editorLink ? plugin->editorLink->editorRect() : nullptr;
            if (!effectHasEditor || ptr == nullptr || rect == nullptr) {
                return 0;
            }
            *static_cast<vst2::ERect**>(ptr) = rect;
            return 1;
        }
        case vst2::effEditOpen:
            if (!effectHasEditor || ptr == nullptr) {
                return 0;
            }
            return openEditor(*plugin, ptr);
        case vst2::effEditClose:
            closeEditor(*plugin);
            return 1;
        case vst2::effEditKey: return 1;
        case vst2::effEditIdle:
            // Frames and events on X11; the Windows editor animates from its window's timer.
            idleEditor(*plugin);
            return 1;
        case vst2::effGetChunk: {
            if (ptr == nullptr) {
                return 0;
            }
            // Kept in the instance: the host reads it after this call returns.
            plugin->chunkText = plugin->buildStateText();
            *static_cast<void**>(ptr) = plugin->chunkText.data();
            return static_cast<std::intptr_t>(plugin->chunkText.size());
        }
        case vst2::effSetChunk: {
            if (ptr == nullptr || value <= 0) {
                return 0;
            }
            const auto size = static_cast<std::size_t>(value);
            const char* data = static_cast<const char*>(ptr);
            bool applied = false;
            if (size >= stateTextPrefixLength && std::memcmp(data, stateTextPrefix, stateTextPrefixLength) == 0) {
                applied = plugin->applyStateText(data, size);
            } else if (size >= stateBinaryBytes) {
                applied = plugin->applyStateBinary(data, size);
            }
            if (applied) {
                invalidateEditor(*plugin);
            }
            return applied ? 1 : 0;
        }
        case vst2::effGetProgramNameIndexed:
            if (ptr == nullptr) {
                return 0;
            }
            if (static_cast<std::uint32_t>(index) < factoryPresetCount) {
                copyProgramName(ptr, index);
            } else {
                copyText(ptr, unknownProgramName, vst2::maxProgNameLen);
            }
            return 1;
        case vst2::effGetPlugCategory: return vst2::kPlugCategSpacializer;
        case vst2::effGetEffectName:
            if (ptr == nullptr) {
                return 0;
            }
            copyText(ptr, effectName, vst2::maxEffectNameLen);
            return 1;
        case vst2::effGetVendorString:
            if (ptr == nullptr) {
                return 0;
            }
            copyText(ptr, vendorName, vst2::maxEffectNameLen);
            return 1;
        case vst2::effGetProductString:
            if (ptr == nullptr) {
                return 0;
            }
            copyText(ptr, productName, vst2::maxEffectNameLen);
            return 1;
        case vst2::effGetVendorVersion: return effectVersion;
        case vst2::effCanDo: return ptr != nullptr ? canDo(static_cast<const char*>(ptr)) : 0;
        case vst2::effGetVstVersion: return vst2::vstVersion;
        case vst2::effVendorSpecific:
            if (index == vendorcall::listen) {
                // Monitoring only: nothing the host stores or reads back changes.
                plugin->listenMode = static_cast<std::uint8_t>(value & vendorcall::listenBits);
                return 1;
            }
            return 0;
        case vst2::effEditKeyDown:
            // index: the character; value: the VST virtual key.
            return takeHostKey(*plugin, index, value, static_cast<std::int32_t>(opt)) ? 1 : 0;
        default: return 0;
    }
}
