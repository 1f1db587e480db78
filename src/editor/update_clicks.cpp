#include "editor/console_clicks.h"

#include "plugin/fault_injection.h"
#include "plugin/widener_plugin.h"
#include "update/update_request.h"

namespace {

// The request as the build names it (the test module adjusts it for its tests).
VeloraUpdateShield::UpdateFlow editorUpdateFlow() {
    VeloraUpdateShield::UpdateFlow flow = VeloraUpdateShield::shippedUpdateFlow();
    adjustUpdateFlow(flow);
    return flow;
}

}  // namespace

// The update badge: check the release manifest, show the update panel, act on the answer.
void onUpdateBadgeClicked(WidenerPlugin& plugin, HWND editorWindow) {
    VeloraUpdateShield::onUpdateBadgeClicked(&plugin.updateClient, editorWindow, editorUpdateFlow());
    InvalidateRect(editorWindow, nullptr, FALSE);   // the badge shows what the check found
}

// The update banner (shown while an update is available): the same request as the badge.
void onUpdateBannerClicked(WidenerPlugin& plugin, HWND editorWindow) {
    VeloraUpdateShield::onUpdateBannerClicked(&plugin.updateClient, editorWindow, editorUpdateFlow());
    InvalidateRect(editorWindow, nullptr, FALSE);
}
