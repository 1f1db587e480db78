#include "plugin/widener_plugin.h"

#include "plugin/editor_link.h"
#include "plugin/effect_identity.h"
#include "state/session_vault.h"

// Members take their start values from their declarations, in declaration order: the engine
// its initial state first, the host link null, the handshake idle.
WidenerPlugin::WidenerPlugin() {
    pluginName = effectName;
    pluginVersion = effectVersionText;
    // Forming the path also creates the vault's folders.
    drawingToken = startDrawing();
    updateClient.identify();
    vaultAvailable = sessionVaultFileAvailable(sessionVaultPath(pluginName)) ? 1 : 0;
    engine.prepare(44100.0f);
    slots.start();
    engine.applySettings(slots.slotA.load());
    editorRect = {0, 0, 680, 1080};
    refreshParameterValues();
    engine.snapSmoothing();
}

void WidenerPlugin::teardown() {
    // In the order the instance gives up its parts (editor window and layers, identity
    // strings, update client, chunk text); the delete that follows frees the rest. The
    // drawing library goes last, after everything drawn with it.
    closeEditor(*this);
    releaseEditorResources(*this);
    editor.valueEntry.text.clear();
    editor.knobCache.clear();
    pluginName.clear();
    pluginVersion.clear();
    chunkText.clear();
    chunkText.shrink_to_fit();
    stopDrawing(drawingToken);
    drawingToken = 0;
}
