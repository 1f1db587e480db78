#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "parameter_table.h"

// The one serialised form of the state, for the host chunk and the session vault:
// "VEVOVUZEZAROD_V1:<program>:" followed by 29 values "%.6f," in index order, 8-bit ASCII,
// no terminator, no line break. Numbers are written and read with a full stop whatever the
// process's locale: a host that sets a locale with a decimal comma must still read back
// what it saved.
inline constexpr char stateTextPrefix[] = "VEVOVUZEZAROD_V1:";
constexpr std::size_t stateTextPrefixLength = sizeof(stateTextPrefix) - 1;
// The binary form, accepted on input only: 29 little-endian IEEE-754 floats.
constexpr std::size_t stateBinaryBytes = parameterCount * 4;

std::string buildStateText(int program, const float (&values)[parameterCount]);

// The value a state text gives back for the normalised value v: v clamped as every set path
// clamps it, written as its "%.6f" field and read again as the reader reads a field. Every
// value the plug-in takes becomes this one, so the live values are exactly what a save
// writes and a load reads, and a reopened state plays what was heard. Taking a recalled value
// again gives it back unchanged. No allocation: setParameter runs it at automation rates.
float recalledValue(float v);

// What a stored state holds. Each value is already clamped to 0..1; a value that is absent,
// infinite or NaN in a text leaves its parameter unchanged.
struct StoredState {
    std::optional<int> program;   // only a program number 0..31 counts
    std::array<std::optional<float>, parameterCount> values;
};

// The tolerant text reader: nothing when the data is null, shorter than the prefix or does
// not start with it. The data need not be terminated; at most `length` bytes are read.
std::optional<StoredState> readStateText(const char* data, std::size_t length);
// The binary reader: nothing under 116 bytes; bytes after the 116th are ignored. Infinite
// and NaN values read as 0.
std::optional<StoredState> readStateBinary(const void* data, std::size_t length);
