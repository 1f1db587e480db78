#include "plugin/effect_descriptor.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string_view>

#include "plugin/audio_frame.h"
#include "plugin/dispatcher.h"
#include "plugin/editor_link.h"
#include "plugin/effect_identity.h"
#include "plugin/fault_host.h"
#include "shield/host_shield.h"
#include "plugin/widener_plugin.h"
#include "state/parameter_table.h"

static_assert(std::string_view(shieldPluginName) == effectName, "the shield log names the effect");

WidenerPlugin* instanceOf(vst2::AEffect* effect) {
    return effect != nullptr ? static_cast<WidenerPlugin*>(effect->object) : nullptr;
}

namespace {

// The descriptor's entry points. Each runs inside the host shield's guard, which logs a
// fault under the entry's name and answers the entry's neutral result; the audio guard sits
// inside the frame, around processBlock. Each first finds the instance; none is left after
// effClose.
std::intptr_t dispatcherEntry(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                              void* ptr, float opt) {
    std::intptr_t result = 0;
    auto work = [&] {
        injectFault(FaultSite::dispatcher, faultHostOf(instanceOf(effect)));
        result = dispatch(effect, instanceOf(effect), opcode, index, value, ptr, opt);
    };
    return shielded(shieldComponent::dispatcher, work) ? result : 0;
}

void setParameterEntry(vst2::AEffect* effect, std::int32_t index, float value) {
    auto work = [&] {
        WidenerPlugin* plugin = instanceOf(effect);
        if (plugin == nullptr || static_cast<std::uint32_t>(index) >= parameterCount) {
            return;
        }
        injectFault(FaultSite::setParameter, faultHostOf(plugin));
        plugin->setParameterFromHost(index, value);
        invalidateEditor(*plugin);
    };
    shielded(shieldComponent::setParameter, work);   // after a fault, what was done stays
}

float getParameterEntry(vst2::AEffect* effect, std::int32_t index) {
    float result = 0.0f;
    auto work = [&] {
        WidenerPlugin* plugin = instanceOf(effect);
        if (plugin == nullptr || static_cast<std::uint32_t>(index) >= parameterCount) {
            return;
        }
        injectFault(FaultSite::getParameter, faultHostOf(plugin));
        result = plugin->paramValues[index];
    };
    return shielded(shieldComponent::getParameter, work) ? result : 0.0f;
}

void processReplacingEntry(vst2::AEffect* effect, float** inputs, float** outputs, std::int32_t sampleFrames) {
    processReplacingFrame(instanceOf(effect), inputs, outputs, sampleFrames);
}

// Every descriptor handed out stays allocated and reachable for the life of the process: a
// host may still call through it after effClose.
struct KeptDescriptor {
    vst2::AEffect effect;
    KeptDescriptor* next;
};
std::atomic<KeptDescriptor*> keptDescriptors{nullptr};

vst2::AEffect* newDescriptor() {
    auto* kept = new (std::nothrow) KeptDescriptor;
    if (kept == nullptr) {
        return nullptr;
    }
    kept->next = keptDescriptors.load();
    while (!keptDescriptors.compare_exchange_weak(kept->next, kept)) {
    }
    return &kept->effect;
}

}  // namespace

vst2::AEffect* createEffect(vst2::HostCallback hostCallback) {
    auto* plugin = new (std::nothrow) WidenerPlugin;
    if (plugin == nullptr) {
        return nullptr;
    }
    vst2::AEffect* effect = newDescriptor();
    if (effect == nullptr) {
        delete plugin;
        return nullptr;
    }
    plugin->hostCallback = hostCallback;   // stored as it is; the host's version is not asked

    std::memset(effect, 0, sizeof *effect);
    effect->magic = vst2::effectMagic;
    effect->dispatcher = dispatcherEntry;
    effect->process = nullptr;   // accumulating processing is not offered
    effect->setParameter = setParameterEntry;
    effect->getParameter = getParameterEntry;
    effect->numPrograms = effectProgramCount;
    effect->numParams = parameterCount;
    effect->numInputs = effectInputCount;
    effect->numOutputs = effectOutputCount;
    effect->flags = effectFlags;
    effect->object = plugin;
    effect->user = plugin;
    effect->uniqueID = effectUniqueId;
    effect->version = effectVersion;
    effect->processReplacing = processReplacingEntry;
    effect->processDoubleReplacing = nullptr;

    plugin->effect = effect;
    plugin->editorLink = makeEditorHost(*plugin);
    return effect;
}
