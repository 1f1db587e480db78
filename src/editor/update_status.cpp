#include "editor/update_status.h"

#include "plugin/widener_plugin.h"

// The client's last finished check, read as the painters read it: the state without a lock,
// the versions from a copy taken under the client's own.
UpdateStatus updateStatusOf(const WidenerPlugin& plugin) {
    const VeloraUpdateShield::VeloraUpdateClient& client = plugin.updateClient;
    UpdateStatus status;
    switch (client.currentState()) {
        case VeloraUpdateShield::UpdateState::UpToDate: status.state = UpdateState::UpToDate; break;
        case VeloraUpdateShield::UpdateState::UpdateAvailable: status.state = UpdateState::UpdateAvailable; break;
        case VeloraUpdateShield::UpdateState::CheckFailed: status.state = UpdateState::CheckFailed; break;
        default: status.state = UpdateState::Idle; break;
    }
    const VeloraUpdateShield::UpdateInfo info = client.copyInfo();
    status.installedVersion = info.installedVersion.empty() ? plugin.pluginVersion : info.installedVersion;
    status.latestVersion = info.latestVersion;
    return status;
}
