#pragma once

#include <windows.h>

#include <cstdint>

// The preset name's popup menu: the 32 factory programs, the current one checked, shown
// under the name button. The chosen program, or -1 when the menu was dismissed.
std::int32_t choosePresetFromMenu(HWND editorWindow, float scale, std::int32_t currentProgram);
