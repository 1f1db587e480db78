// vevovu-host on Windows: the frame is a top-level window of our own and the editor a child
// of it; the message loop runs until the frame is closed, or saves a screenshot and quits.
// What both platforms' hosts share (options, the effect, its audio thread, the host
// callback) lives in host_options.* and host_session.*.
//
//   vevovu-host [--plugin DLL] [--preset NAME|NUMBER] [--compact] [--silent] [--print-state]
//               [--screenshot FILE.png [--after-ms N]] [--update-panel FILE.png]
//               [--app-data FOLDER] [INPUT.wav]
//
// --update-panel clicks the editor's update badge once the editor shows (the check reads the
// suite's settings.ini under %APPDATA%, so a mirror named there answers), saves the update
// panel as the screen shows it once it has painted, closes it with Escape and quits.
// --app-data points %APPDATA% at FOLDER for the host and the plug-in (a profile of its own:
// the suite's settings, the session file).
//
// --print-state writes the editor's top-left corner in screen pixels once it shows
// ("editor-origin X Y") and every parameter's value as getParameter reads it when the
// frame closes ("parameter INDEX NAME VALUE"), for scripts that drive the editor with a
// real pointer.
#include <windows.h>

#include <cstdio>
#include <string>

#include "host_options.h"
#include "host_session.h"
#include "window_capture.h"

namespace {

constexpr wchar_t frameClassName[] = L"VevovuHostFrame";
constexpr UINT_PTR screenshotTimer = 7;
constexpr UINT_PTR updatePanelTimer = 8;
constexpr UINT updatePanelPollMs = 250;
constexpr int updatePanelPatienceTicks = 120;   // the check may wait out two time-outs
constexpr LPARAM compactButtonAt = MAKELPARAM(compactButtonX, compactButtonY);
// The header's update badge, in the editor's design units.
constexpr LPARAM updateBadgeAt = MAKELPARAM(934, 25);
constexpr HostFeatures windowsHost{true, "DLL", "APPDATA"};

HWND frameWindow = nullptr;

// The --update-panel run: where the picture goes, how long the panel has been awaited, and
// whether it was saved.
struct UpdatePanelShot {
    std::wstring png;
    int ticks = 0;
    int shownTicks = 0;
    bool saved = false;
};
UpdatePanelShot panelShot;

// Resizes the frame so its client area is the editor's new size.
void fitFrame(int width, int height) {
    if (frameWindow == nullptr) {
        return;
    }
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, GetWindowLongW(frameWindow, GWL_STYLE), FALSE,
                       GetWindowLongW(frameWindow, GWL_EXSTYLE));
    SetWindowPos(frameWindow, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOMOVE);
}

// A click as a user's: press and release on the editor, handled in the message loop.
void postClick(HWND window, LPARAM at) {
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// Runs on the frame's timer, which the panel's own message loop dispatches while it is open:
// once the panel has shown for a tick it is saved and closed, then the frame.
void pollUpdatePanel(HWND frame) {
    HWND panel = FindWindowW(L"VeloraUpdatePanelModalCls", nullptr);
    if (panel == nullptr || !IsWindowVisible(panel)) {
        if (++panelShot.ticks > updatePanelPatienceTicks || panelShot.shownTicks > 0) {
            KillTimer(frame, updatePanelTimer);
            PostMessageW(frame, WM_CLOSE, 0, 0);
        }
        return;
    }
    if (panelShot.shownTicks++ == 0) {
        return;   // painted by the next tick
    }
    WindowPixels picture;
    panelShot.saved = captureShownWindow(panel, picture) && savePng(picture, panelShot.png);
    if (panelShot.saved) {
        std::printf("update panel: %d x %d\n", picture.width, picture.height);
        std::fflush(stdout);
    }
    PostMessageW(panel, WM_KEYDOWN, VK_ESCAPE, 0);
}

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == updatePanelTimer) {
                pollUpdatePanel(window);
                return 0;
            }
            if (wParam == screenshotTimer) {
                KillTimer(window, screenshotTimer);
                PostMessageW(window, WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring widen(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(),
                                      static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return wide;
}

}   // namespace

int main(int argc, char** argv) {
    HostOptions o;
    if (!parseHostOptions(argc, argv, windowsHost, o)) {
        std::fputs(hostUsage(windowsHost).c_str(), stderr);
        return 2;
    }
    HostSession session;
    if (!session.open(o, windowsHost, fitFrame)) {
        return 1;
    }

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = frameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = frameClassName;
    RegisterClassExW(&wc);
    frameWindow = CreateWindowExW(0, frameClassName, L"vevovu-host",
                                  WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    int width = 0;
    int height = 0;
    if (frameWindow == nullptr || !session.editorSize(width, height)) {
        std::fprintf(stderr, "vevovu-host: no frame window or editor size\n");
        return 1;
    }
    fitFrame(width, height);
    ShowWindow(frameWindow, SW_SHOW);
    if (!session.openEditor(frameWindow)) {
        return 1;
    }
    HWND editor = FindWindowExW(frameWindow, nullptr, L"VevovuZezarodUI", nullptr);
    if (o.compact && editor != nullptr) {
        // The header's compact button, clicked as a user clicks it.
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, compactButtonAt);
        SendMessageW(editor, WM_LBUTTONUP, 0, compactButtonAt);
    }
    if (!o.updatePanel.empty() && editor != nullptr) {
        panelShot.png = widen(o.updatePanel);
        postClick(editor, updateBadgeAt);
        SetTimer(frameWindow, updatePanelTimer, updatePanelPollMs, nullptr);
    }

    if (o.printState && editor != nullptr) {
        UpdateWindow(editor);
        POINT origin{0, 0};
        ClientToScreen(editor, &origin);
        std::printf("editor-origin %ld %ld\n", static_cast<long>(origin.x),
                    static_cast<long>(origin.y));
        std::fflush(stdout);
    }

    session.startAudio(o.silent);
    if (!o.screenshot.empty()) {
        SetTimer(frameWindow, screenshotTimer, static_cast<UINT>(o.afterMs > 0 ? o.afterMs : 1),
                 nullptr);
    }
    int status = 0;
    bool captured = false;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!captured && msg.message == WM_CLOSE && msg.hwnd == frameWindow &&
            !o.screenshot.empty()) {
            captured = true;
            WindowPixels picture;
            if (editor == nullptr || !captureWindow(editor, picture) ||
                !savePng(picture, widen(o.screenshot))) {
                std::fprintf(stderr, "vevovu-host: could not save %s\n", o.screenshot.c_str());
                status = 1;
            } else {
                std::printf("%s: %d x %d\n", o.screenshot.c_str(), picture.width, picture.height);
            }
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (msg.message == WM_CLOSE && msg.hwnd == frameWindow) {
            break;
        }
    }
    session.stopAudioThread();
    if (o.printState) {
        session.printParameters();
    }
    if (!o.updatePanel.empty() && !panelShot.saved) {
        std::fprintf(stderr, "vevovu-host: no update panel to save as %s\n", o.updatePanel.c_str());
        status = 1;
    }
    session.close();
    if (IsWindow(frameWindow)) {
        DestroyWindow(frameWindow);
    }
    return status;
}
