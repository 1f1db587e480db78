/*
 * Assembles the report's JSON by plain appending, so the order of the statements fixes the order
 * of the members.
 */
#include "state_snapshot.h"

#include "number_text.h"

std::string buildStateSnapshotJson(const SnapshotSource& source) {
    std::string json = "{\"plugin\":\"";
    json.append(source.pluginName);
    json.append("\",\"version\":\"");
    json.append(source.pluginVersion);
    json.append("\",\"sampleRate\":");
    appendGeneral6(json, static_cast<double>(source.sampleRate));
    json.append(",\"preset\":\"");
    // Keeps at most the first 63 bytes of the name; a shorter or empty name goes in whole.
    json.append(source.presetName.substr(0, 63));
    json.push_back('"');
    for (int i = 0; i < parameterCount; ++i) {
        json.append(",\"p");
        json.append(std::to_string(i));
        json.append("\":");
        appendGeneral6(json, static_cast<double>(source.values[i]));
    }
    json.push_back('}');
    return json;
}
