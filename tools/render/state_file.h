#pragma once

#include <string>

// Reads a state file for --state: never more than a state can be (a device such as
// /dev/zero never ends). For our plug-in only its two forms are taken: the state text
// ("VEVOVUZEZAROD_V1:...") or the binary form of exactly 116 bytes holding 29 normalised
// values; anything else (a WAV, a program, a text of another version) would load as
// settings nobody saved. Other plug-ins' chunks are theirs to interpret. False with
// `error` set when the file cannot be read or is refused.
bool readStateFile(const std::string& path, bool ours, std::string& bytes, std::string& error);
