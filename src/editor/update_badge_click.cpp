#include "editor/console_clicks.h"

#include "plugin/widener_plugin.h"
#include "update/update_request.h"

// The update badge: check the release manifest, show the update panel, act on the answer.
void onUpdateBadgeClicked(WidenerPlugin& plugin, HWND editorWindow) {
    VeloraUpdateShield::onUpdateBadgeClicked(&plugin.updateClient, editorWindow);
    InvalidateRect(editorWindow, nullptr, FALSE);   // the badge shows what the check found
}
