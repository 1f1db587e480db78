// The console's clicks whose work belongs to other parts of the suite: the feedback capture
// and the update request, each run synchronously on the editor's thread with the editor's
// window as the owner of what it shows.
#include <windows.h>

#include "diagnostics/win32/diagnostic_capture.h"
#include "diagnostics/win32/frame_pixels.h"
#include "plugin/editor_host.h"
#include "plugin/fault_injection.h"
#include "plugin/widener_plugin.h"
#include "update/suite_settings.h"
#include "update/update_request.h"

namespace {

// The request as the build names it (the test module adjusts it for its tests).
VeloraUpdateShield::UpdateFlow editorUpdateFlow() {
    VeloraUpdateShield::UpdateFlow flow = VeloraUpdateShield::shippedUpdateFlow();
    adjustUpdateFlow(flow);
    return flow;
}

}   // namespace

// The FEEDBACK button: the diagnostic capture with the last composed frame and the state
// snapshot.
void EditorHost::feedbackClicked(void* editorWindow, const BackBuffer& frame) {
    const CopiedFrame copied =
        copyFramePixels(static_cast<HBITMAP>(frame.dib), static_cast<HDC>(frame.dc));
    CaptureRequest request;
    request.pluginName = plugin.pluginName;
    request.pluginVersion = plugin.pluginVersion;
    request.frame = copied.argb.empty() ? nullptr : &copied.frame;
    request.stateJson = plugin.buildStateSnapshotJson();
    request.relayUrl = SuiteSettings::readRelayUrl();
    captureDiagnosticReport(static_cast<HWND>(editorWindow), request);
}

// The update badge: check the release manifest, show the update panel, act on the answer.
void EditorHost::updateBadgeClicked(void* editorWindow) {
    VeloraUpdateShield::onUpdateBadgeClicked(&updateClient, editorWindow, editorUpdateFlow());
}

// The update banner (shown while an update is available): the same request as the badge.
void EditorHost::updateBannerClicked(void* editorWindow) {
    VeloraUpdateShield::onUpdateBannerClicked(&updateClient, editorWindow, editorUpdateFlow());
}
