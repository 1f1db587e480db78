#pragma once

#include <string>
#include <vector>

#include "common/audio_file.h"

// RIFF WAVE in memory, for the Windows build: 16-, 24- and 32-bit PCM and 32-bit float,
// plain or extensible format chunks. `format` is the bit depth, plus riffFloatFormat for float.
constexpr int riffFloatFormat = 0x100;

bool decodeRiffWave(const std::vector<unsigned char>& bytes, AudioFile& audio, std::string& error);
std::vector<unsigned char> encodeRiffWave(const AudioFile& audio, int format);
