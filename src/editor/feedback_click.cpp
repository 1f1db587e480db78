#include "editor/console_clicks.h"

#include <string>

#include "diagnostics/win32/diagnostic_capture.h"
#include "diagnostics/win32/frame_pixels.h"
#include "plugin/widener_plugin.h"
#include "update/suite_settings.h"

// The FEEDBACK button: the diagnostic capture with the last composed frame and the state
// snapshot, synchronous on the editor's thread.
void onFeedbackClicked(WidenerPlugin& plugin, HWND editorWindow) {
    const BackBuffer& layer = plugin.editor.compositionLayer;
    const CopiedFrame copied = copyFramePixels(static_cast<HBITMAP>(layer.dib), static_cast<HDC>(layer.dc));
    CaptureRequest request;
    request.pluginName = plugin.pluginName;
    request.pluginVersion = plugin.pluginVersion;
    request.frame = copied.argb.empty() ? nullptr : &copied.frame;
    request.stateJson = plugin.buildStateSnapshotJson();
    request.relayUrl = SuiteSettings::readRelayUrl();
    captureDiagnosticReport(editorWindow, request);
}
