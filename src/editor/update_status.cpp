#include "editor/update_status.h"

#include "plugin/widener_plugin.h"

// No update client yet: the badge shows the idle state with the installed version.
UpdateStatus updateStatusOf(const WidenerPlugin& plugin) { return {UpdateState::Idle, plugin.pluginVersion, {}}; }
