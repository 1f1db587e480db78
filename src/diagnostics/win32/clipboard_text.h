#pragma once

#include <windows.h>

#include <string_view>

// Puts 8-bit text on the clipboard as plain text, owned by owner (may be null). False when the
// clipboard cannot be opened or the text cannot be handed over.
bool copyTextToClipboard(HWND owner, std::string_view text);
