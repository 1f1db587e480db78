#pragma once

#include <cstdint>
#include <optional>

#include "editor/editor_state.h"

// Typing a value into the last clicked control: the text rules, the keys that feed them
// (the editor's own WM_KEYDOWN and the keys a host forwards with effEditKeyDown), the 8 s
// expiry and the number the text stands for. Times are tick counts in milliseconds.

enum class EntryResult : std::uint8_t { notUsed, edited, commit, cancelled };

inline constexpr std::size_t entryMaxLength = 10;
inline constexpr std::uint64_t entryTimeoutMs = 8000;

// Clears text that has waited more than 8 s since its last edit; true when it did.
bool expireEntry(ValueEntry& entry, std::uint64_t nowMs);
// Points the typing at a parameter (-1: none), with empty text.
void retargetEntry(ValueEntry& entry, std::int32_t target);

// One typed character (carriage return, line feed, escape, backspace, digits, signs, point).
EntryResult typeEntryCharacter(ValueEntry& entry, char32_t ch, std::uint64_t nowMs);
// A Windows virtual key from WM_KEYDOWN.
EntryResult onEntryKeyDown(ValueEntry& entry, std::uint32_t virtualKey, std::uint64_t nowMs);
// A key a host forwards: its character and its VST virtual key.
EntryResult handleHostKey(ValueEntry& entry, std::int32_t character, std::intptr_t vstKey, std::uint64_t nowMs);

// The number a committed text stands for, read with a full stop whatever the locale: nothing
// for a lone sign or point, text that holds no number or a number that is not finite.
std::optional<float> entryNumber(const std::u16string& text);
