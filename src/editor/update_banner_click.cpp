#include "editor/console_clicks.h"

#include "plugin/widener_plugin.h"
#include "update/update_request.h"

// The update banner (shown while an update is available): the same request as the badge.
void onUpdateBannerClicked(WidenerPlugin& plugin, HWND editorWindow) {
    VeloraUpdateShield::onUpdateBannerClicked(&plugin.updateClient, editorWindow);
    InvalidateRect(editorWindow, nullptr, FALSE);
}
