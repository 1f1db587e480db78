#pragma once

#include <string>
#include <string_view>

#include "parameter_table.h"

// The JSON form of the state the diagnostics report embeds: one object on one line, no blank
// after a separator, members "plugin", "version", "sampleRate", "preset", "p0" .. "p28".
struct SnapshotSource {
    std::string_view pluginName;
    std::string_view pluginVersion;
    float sampleRate;
    std::string_view presetName;   // 8-bit, inserted as it is (no factory name needs escaping)
    const float (&values)[parameterCount];
};
std::string buildStateSnapshotJson(const SnapshotSource& source);
