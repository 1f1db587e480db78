#include "plugin/widener_plugin.h"

#include "plugin/effect_identity.h"
#include "state/session_vault.h"

// Members take their start values from their declarations, in declaration order: the engine
// its initial state first, the host link null, the handshake idle.
WidenerPlugin::WidenerPlugin() {
    pluginName = effectName;
    pluginVersion = effectVersionText;
    // Forming the path also creates the vault's folders.
    vaultAvailable = sessionVaultFileAvailable(sessionVaultPath(pluginName)) ? 1 : 0;
    engine.prepare(44100.0f);
    slots.start();
    engine.applySettings(slots.slotA.load());
    refreshParameterValues();
    engine.snapSmoothing();
}

void WidenerPlugin::teardown() {
    // In the order the instance gives up its parts (the editor host with its window, layers
    // and drawing library, then the identity strings and the chunk text); the delete that
    // follows frees the rest.
    editorLink.reset();
    pluginName.clear();
    pluginVersion.clear();
    chunkText.clear();
    chunkText.shrink_to_fit();
}

std::intptr_t openEditor(WidenerPlugin& plugin, void* parentWindow) {
    return plugin.editorLink ? plugin.editorLink->open(parentWindow) : 0;
}

void closeEditor(WidenerPlugin& plugin) {
    if (plugin.editorLink) {
        plugin.editorLink->close();
    }
}

bool takeHostKey(WidenerPlugin& plugin, std::int32_t character, std::intptr_t vstKey, std::int32_t modifiers) {
    return plugin.editorLink && plugin.editorLink->takeHostKey(character, vstKey, modifiers);
}

void invalidateEditor(WidenerPlugin& plugin) {
    if (plugin.editorLink) {
        plugin.editorLink->invalidate();
    }
}

void idleEditor(WidenerPlugin& plugin) {
    if (plugin.editorLink) {
        plugin.editorLink->idle();
    }
}
