/*
 * Shows a modal popup of the factory presets and turns the picked item's id back into a program
 * index.
 */
#include "editor/preset_menu.h"

#include "state/factory_presets.h"

namespace {

constexpr UINT firstPresetItem = 3000;

}  // namespace

std::int32_t choosePresetFromMenu(HWND editorWindow, float scale, std::int32_t currentProgram) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return -1;
    }
    for (int i = 0; i < factoryPresetCount; ++i) {
        const UINT flags = MF_STRING | (i == currentProgram ? MF_CHECKED : MF_UNCHECKED);
        AppendMenuW(menu, flags, firstPresetItem + i, reinterpret_cast<const wchar_t*>(factoryPresets[i].name));
    }
    // Just below the name button's top-left corner, in window pixels.
    POINT at{static_cast<LONG>(452.0f * scale), static_cast<LONG>(40.0f * scale)};
    ClientToScreen(editorWindow, &at);
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, editorWindow, nullptr));
    DestroyMenu(menu);
    // TrackPopupMenu returns 0 for a dismissed menu, so the ids must start above 0: picking index
    // 5 returns 3005, while a dismissal gives -3000 here and fails the range check.
    const int program = chosen - static_cast<int>(firstPresetItem);
    return program >= 0 && program < factoryPresetCount ? program : -1;
}
