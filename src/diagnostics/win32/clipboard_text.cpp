/*
 * Copies the text into global memory and passes that to the clipboard, which owns it from then on;
 * once opened, the clipboard is closed on every path.
 */
#include "diagnostics/win32/clipboard_text.h"

#include <cstring>

bool copyTextToClipboard(HWND owner, std::string_view text) {
    if (!OpenClipboard(owner)) {
        return false;
    }
    EmptyClipboard();
    bool handedOver = false;
    // CF_TEXT needs movable memory and a closing zero, hence the extra byte.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* bytes = GlobalLock(memory)) {
            std::memcpy(bytes, text.data(), text.size());
            static_cast<char*>(bytes)[text.size()] = '\0';
            GlobalUnlock(memory);
            handedOver = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        if (!handedOver) {
            GlobalFree(memory);   // the clipboard took nothing, so the memory is still ours
        }
    }
    CloseClipboard();
    return handedOver;
}
