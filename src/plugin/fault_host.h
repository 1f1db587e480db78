#pragma once

#include "plugin/widener_plugin.h"
#include "testing/fault_points.h"

// The host an entry point's fault point may call (the test module's hostHandledException).
inline FaultHost faultHostOf(const WidenerPlugin* plugin) {
    return plugin != nullptr ? FaultHost{plugin->hostCallback, plugin->effect} : FaultHost{};
}
