/*
 * A background thread polls the top-level windows until a visible dialog of this process carries
 * the wanted caption, notes its text, icon, owner and buttons, then posts a click to one button
 * and checks that the box goes away. The thread starts in the constructor; result() joins it
 * before copying what it noted, and the destructor joins it if nobody asked. Both waits are
 * bounded, so a box that never appears leaves found false instead of hanging the test.
 */
#include "message_box_watcher.h"

#include <vector>

#include "window_png.h"

namespace feedbacktest {

namespace {

struct Search {
    const std::wstring* caption;
    HWND found = nullptr;
};

// "#32770" is the system's dialog class, which message boxes use. The caption must match in full,
// and since title holds 127 characters plus the terminator, a longer caption never matches.
// Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK findBox(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[64] = {};
    wchar_t title[128] = {};
    GetClassNameW(window, className, 64);
    GetWindowTextW(window, title, 128);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && std::wstring(className) == L"#32770" &&
        *search->caption == title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring windowText(HWND window) {
    // The reported length leaves out the terminator, hence the + 1; the resize then cuts the
    // string to the characters really copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

struct Statics {
    std::wstring longest;
    bool icon = false;
};

BOOL CALLBACK readStatic(HWND child, LPARAM context) {
    auto* statics = reinterpret_cast<Statics*>(context);
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (std::wstring(className) == L"Static") {
        // The mask strips flag bits that share the style word, so only the control type is
        // compared.
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            statics->icon = true;
        }
        const std::wstring text = windowText(child);
        // The icon and the message are both Static controls, so the longest text is taken as the
        // message. On equal length the first one stays.
        if (text.size() > statics->longest.size()) {
            statics->longest = text;
        }
    }
    return TRUE;
}

}  // namespace

MessageBoxWatcher::MessageBoxWatcher(const wchar_t* caption, int answer, std::filesystem::path picture)
    : thread(&MessageBoxWatcher::watch, this, std::wstring(caption), answer, std::move(picture)) {}

MessageBoxWatcher::~MessageBoxWatcher() {
    if (thread.joinable()) {
        thread.join();
    }
}

SeenMessageBox MessageBoxWatcher::result() {
    if (thread.joinable()) {
        thread.join();
    }
    return seen;
}

void MessageBoxWatcher::watch(std::wstring caption, int answer, std::filesystem::path picture) {
    Search search{&caption};
    // At most 1000 rounds of 20 ms. Only the sleeps are counted, so the real wait is somewhat
    // longer.
    for (int waited = 0; waited < 20000 && search.found == nullptr; waited += 20) {
        Sleep(20);
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
    }
    if (search.found == nullptr) {
        return;
    }
    HWND box = search.found;
    Sleep(100);   // let the box finish showing before it is read and answered
    seen.found = true;
    seen.owner = GetWindow(box, GW_OWNER);
    Statics statics;
    EnumChildWindows(box, readStatic, reinterpret_cast<LPARAM>(&statics));
    seen.text = statics.longest;
    seen.hasIcon = statics.icon;
    HWND yes = GetDlgItem(box, IDYES);
    HWND no = GetDlgItem(box, IDNO);
    seen.hasYesAndNo = yes != nullptr && no != nullptr;
    if (!picture.empty()) {
        // The picture must be taken before the click, which destroys the window.
        seen.pictureSaved = saveWindowPng(box, picture);
    }
    // A click as the button itself receives it: press and release over its client area.
    HWND button = answer == IDYES ? yes : no;
    // Any answer other than IDYES selects the No button. If the box lacks that button, nothing is
    // posted here and the box is closed by the command below after the wait.
    if (button != nullptr) {
        PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    }
    // If the click did not close it, the box would block the test for ever: close it.
    for (int waited = 0; waited < 5000 && IsWindow(box); waited += 20) {
        Sleep(20);
    }
    // Recorded before the fallback command, so a box that only WM_COMMAND could close still counts
    // as not closed by the click.
    seen.closedByClick = !IsWindow(box);
    if (IsWindow(box)) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
}

}  // namespace feedbacktest
