#pragma once

#include <string>

#include "render/hosted_plugin.h"

// Finds a parameter by the name the host sees (letter case ignored); -1 when there is none.
int findParameter(const HostedPlugin& plugin, const std::string& name);

// Turns the text of --set into the normalised value that shows it. A number is read in the
// units the plug-in displays (for our plug-in the units of its typed entry: 150 for 150 %
// width); a word must match a display text (ON, OFF, B). With `normalised` the text is
// 0..1. False with `error` set when the text is not understood or out of range. Leaves the
// parameter as it was.
bool normalisedValue(const HostedPlugin& plugin, int index, const std::string& text,
                     bool normalised, float& value, std::string& error);
