/*
 * Shows the update panel as a borderless topmost popup and returns the user's choice as an int.
 * showUpdatePanel allocates one UpdatePanelData, hands it to the window through CreateWindowExW
 * and pumps messages until panelProc marks it done. Painting and mouse handling share that record
 * and its scale: paintPanel draws in a 500 by 326 logical space, and mouse points are converted to
 * logical ones before the layout functions judge them. The record must outlive the window, so
 * showUpdatePanel deletes it, not the window procedure.
 */
#include "update/update_panel.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "canvas/canvas_gdiplus.h"
#include "platform/wide_text.h"
#include "update/update_choice.h"
#include "update/update_panel_layout.h"
#include "update/update_panel_window.h"

namespace VeloraUpdateShield {

namespace {

constexpr wchar_t panelClassName[] = L"VeloraUpdatePanelModalCls";
constexpr wchar_t panelTitle[] = L"Velora Audio Suite Update Control";

// What the panel window keeps in its user-data slot.
struct UpdatePanelData {
    UpdateInfo info;
    UpdateState state = UpdateState::Idle;
    float scale = 1.0f;
    int hover = panelHoverNone;
    // Stands as the answer when the panel ends without finish(), for example on WM_QUIT.
    int result = updateChoiceClose;
    // Ends the message loop in showUpdatePanel.
    bool done = false;
};

// Finds the module that contains this code by asking which one holds this function's own address.
// Inside a DLL that differs from GetModuleHandleW(nullptr), which gives the host's executable; the
// window class is registered under the handle returned here.
HINSTANCE ownModuleInstance() {
    HMODULE module = nullptr;
    // UNCHANGED_REFCOUNT leaves the module's load count alone, so the caller has no FreeLibrary to
    // make.
    if (GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ownModuleInstance), &module)) {
        return module;
    }
    return GetModuleHandleW(nullptr);
}

// The panel's drawing, on the canvas of one paint.
struct PanelPainter {
    Canvas& g;

    void fill(std::uint32_t argb, float x, float y, float w, float h) { g.fillRect({x, y, w, h}, solidBrush(argb)); }
    void outline(std::uint32_t argb, float width, float x, float y, float w, float h) {
        g.strokeRect({x, y, w, h}, solidPen(argb, width));
    }
    void text(const std::wstring& s, const char16_t* family, float pixels, bool bold, std::uint32_t argb, float x,
              float y, float w, float h, bool centred, bool top = false) {
        // wchar_t and char16_t are both 16 bits wide on Windows, so the view reads the same UTF-16
        // units without a copy. It borrows from s, which lives through the draw call even when the
        // caller passes a temporary.
        const std::u16string_view shown(reinterpret_cast<const char16_t*>(s.c_str()), s.size());
        const TextFormat format{centred ? TextAlign::centre : TextAlign::start,
                                top ? TextAlign::start : TextAlign::centre, !top, false};
        g.drawText(shown, Font{family, pixels, bold}, {x, y, w, h}, format, solidBrush(argb));
    }
    void button(const std::wstring& label, bool primary, bool hovered, float x, float y, float w, float h) {
        fill(primary ? (hovered ? 0xFF163E34u : 0xFF102C24u) : (hovered ? 0xFF1C2430u : 0xFF12171Fu), x, y, w, h);
        outline(primary ? (hovered ? 0xFF44DCA0u : 0xFF2DB987u) : (hovered ? 0xFF44C6F8u : 0xFF2A3444u), 1.2f,
                x, y, w, h);
        text(label, u"Segoe UI", 11.0f, true, 0xFFECF0F5u, x, y, w, h, true);
    }
};

constexpr std::uint32_t white = 0xFFECF0F5u;

void paintPanel(Canvas& g, const UpdatePanelData& data) {
    // Everything below is in logical units: a scale of 1.5 turns the 500 by 326 panel into 750 by
    // 489 pixels. panelHoverAt and panelChoiceAt receive logical points but not these rectangles,
    // so a button moved here must be moved in the layout functions too.
    g.scaleTransform(data.scale, data.scale);
    g.setQuality(Quality::clearText);
    const PanelTexts texts = panelTexts(data.info, data.state);
    PanelPainter p{g};
    const bool bold = true;
    p.fill(0xFF080A0Fu, 0, 0, 500, 326);
    // The inset is half the pen width, which keeps the whole stroke inside the panel: 0.75 + 498.5
    // + 0.75 = 500 across and 0.75 + 324.5 + 0.75 = 326 down.
    p.outline(0xFF2A3444u, 1.5f, 0.75f, 0.75f, 498.5f, 324.5f);
    p.fill(0xFF10141Bu, 1, 1, 498, 44);
    g.strokeLine({1.0f, 45.0f}, {499.0f, 45.0f}, solidPen(0xFF202834u, 1.0f));
    g.fillEllipse({18.0f, 17.0f, 10.0f, 10.0f}, solidBrush(texts.statusColour));
    p.text(L"VELORA AUDIO SUITE // UPDATE CONTROL", u"Segoe UI", 12.5f, bold, white, 36, 10, 410, 26, false);
    p.fill(data.hover == panelHoverCloseBox ? 0xFF3C191Eu : 0xFF161B24u, 464, 11, 24, 22);
    p.text(L"\u2715", u"Segoe UI", 11.0f, bold, 0xFFB0BCCAu, 464, 11, 24, 22, true);
    p.text(widen(texts.statusLine), u"Segoe UI", 15.0f, bold, texts.statusColour, 20, 56, 460, 24, false);
    p.fill(0xFF0D1118u, 20, 88, 224, 48);
    p.outline(0xFF222B3Au, 1.0f, 20, 88, 224, 48);
    p.text(L"INSTALLED BUILD", u"Segoe UI", 9.5f, bold, 0xFF7E8A98u, 30, 94, 200, 14, false);
    p.text(widen(texts.installedValue), u"Consolas", 12.5f, bold, white, 30, 110, 204, 20, false);
    p.fill(0xFF0D1118u, 256, 88, 224, 48);
    p.outline(0xFF222B3Au, 1.0f, 256, 88, 224, 48);
    p.text(L"LIVE MANIFEST", u"Segoe UI", 9.5f, bold, 0xFF7E8A98u, 266, 94, 200, 14, false);
    p.text(widen(texts.manifestValue), u"Consolas", 12.5f, bold, texts.statusColour, 266, 110, 204, 20, false);
    p.fill(0xFF06080Cu, 20, 148, 460, 108);
    p.outline(0xFF222B3Au, 1.0f, 20, 148, 460, 108);
    p.text(widen(texts.notes), u"Segoe UI", 11.5f, false, 0xFFB0BCCAu, 30, 156, 440, 92, false, true);
    p.button(widen(texts.primaryLabel), true, data.hover == panelHoverPrimary, 20, 270, 212, 36);
    p.button(L"RELEASE PORTAL", false, data.hover == panelHoverPortal, 244, 270, 136, 36);
    p.button(L"CLOSE", false, data.hover == panelHoverClose, 392, 270, 88, 36);
}

// Draws into a memory bitmap and copies it to the window in one step, so half-drawn layers don't
// flicker. BeginPaint and EndPaint run even without data, because they validate the update region;
// otherwise Windows would keep sending WM_PAINT.
void onPaint(HWND window, const UpdatePanelData* data) {
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    if (data != nullptr) {
        RECT client{};
        GetClientRect(window, &client);
        const int w = std::max(1, static_cast<int>(client.right - client.left));
        const int h = std::max(1, static_cast<int>(client.bottom - client.top));
        HDC memory = CreateCompatibleDC(target);
        HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        // The canvas is scoped to this if, so it is gone before the bitmap is copied and its DC
        // deleted.
        if (std::unique_ptr<Canvas> g = canvasOnDc(memory)) {
            paintPanel(*g, *data);
        }
        BitBlt(target, 0, 0, w, h, memory, 0, 0, SRCCOPY);
        // A bitmap can't be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    EndPaint(window, &paint);
}

// Stores the answer before destroying the window. The data stays valid for messages sent during
// DestroyWindow, and done stops the loop before it would wait for another message.
void finish(HWND window, UpdatePanelData* data, int result) {
    data->result = result;
    data->done = true;
    DestroyWindow(window);
}

LRESULT CALLBACK panelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // This message carries the pointer given to CreateWindowExW. Storing it here makes the data
    // available to the creation messages that follow; returning TRUE lets creation go on.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return TRUE;
    }
    auto* data = reinterpret_cast<UpdatePanelData*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        // Claims the background is erased, since onPaint covers the whole client area itself.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: onPaint(window, data); return 0;
        default: break;
    }
    // The slot is empty for messages that arrive before WM_NCCREATE, and again once
    // showUpdatePanel clears it during a quit. The cases below dereference data freely because of
    // this check.
    if (data == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
        case WM_CLOSE: finish(window, data, updateChoiceClose); return 0;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
                finish(window, data, wParam == VK_RETURN ? updateChoiceLaunch : updateChoiceClose);
                return 0;
            }
            break;
        case WM_MOUSEMOVE: {
            int x = 0, y = 0;
            panelLogicalPoint(static_cast<std::uint32_t>(lParam), data->scale, x, y);
            const int hover = panelHoverAt(x, y);
            // Repaints on a change of hover target, not on every mouse move.
            if (hover != data->hover) {
                data->hover = hover;
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        }
        case WM_LBUTTONDOWN: {
            int x = 0, y = 0;
            panelLogicalPoint(static_cast<std::uint32_t>(lParam), data->scale, x, y);
            // A choice of 0 means the point hit no button; then the press may start a drag
            // instead.
            if (const int choice = panelChoiceAt(x, y); choice != 0) {
                finish(window, data, choice);
            } else if (panelDragsAt(x, y)) {
                // The popup has no caption, so the press is passed on as one on a title bar and
                // Windows runs its own move loop. Capture must be released first for that loop to
                // take over the mouse.
                ReleaseCapture();
                SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            }
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Gives the usable area of the monitor nearest the window, or of the one under the cursor when
// there is no valid window.
RECT monitorWorkArea(HWND window) {
    HMONITOR monitor = nullptr;
    if (window != nullptr && IsWindow(window)) {
        monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    } else {
        POINT cursor{};
        GetCursorPos(&cursor);
        monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) {
        return info.rcWork;
    }
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    // Last resort when the monitor can't be queried: the primary screen's full size, with 1920 by
    // 1080 standing in for a metric that is not positive.
    return RECT{0, 0, w > 0 ? w : 1920, h > 0 ? h : 1080};
}

// Tries the window's DPI, then the system's, then the device context's. A value outside 72 to 480
// is rejected and the next source tried; 0 means none gave a usable one. For example, 144 is
// returned as it is, while a 0 from GetDpiForWindow falls through.
int windowDpi(HWND window) {
    // Looked up at run time: older systems have neither call.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using DpiForSystem = UINT(WINAPI*)();
    const bool valid = window != nullptr && IsWindow(window);
    if (user32 != nullptr && valid) {
        if (auto forWindow = reinterpret_cast<DpiForWindow>(
                reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))) {
            const UINT dpi = forWindow(window);
            if (dpi >= 72 && dpi <= 480) {
                return static_cast<int>(dpi);
            }
        }
    }
    if (user32 != nullptr) {
        if (auto forSystem = reinterpret_cast<DpiForSystem>(
                reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForSystem")))) {
            const UINT dpi = forSystem();
            if (dpi >= 72 && dpi <= 480) {
                return static_cast<int>(dpi);
            }
        }
    }
    // A null window gives the whole screen's DC, and ReleaseDC must be passed the same window as
    // GetDC.
    HDC dc = GetDC(valid ? window : nullptr);
    const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
    if (dc != nullptr) {
        ReleaseDC(valid ? window : nullptr, dc);
    }
    return dpi >= 72 && dpi <= 480 ? dpi : 0;
}

float computePanelScale(HWND window, float requestedScale) {
    const RECT work = monitorWorkArea(window);
    // An explicit scale above 0.01 skips the DPI lookup and passes 0 instead. showUpdatePanel asks
    // with 0.0, so its scale takes the DPI into account.
    return panelScaleFor(work.right - work.left, work.bottom - work.top, requestedScale,
                         requestedScale > 0.01f ? 0 : windowDpi(window));
}

// Blocks until the panel is gone, then returns the choice, or updateChoiceNoPanel if the window
// couldn't be created. The data is filled in before creation because panelProc can use it during
// CreateWindowExW.
int showUpdatePanel(void* ownerWindow, const UpdateInfo& info, UpdateState state) {
    HWND owner = static_cast<HWND>(ownerWindow);
    auto* data = new UpdatePanelData;
    data->info = info;
    data->state = state;
    data->scale = computePanelScale(owner, 0.0f);

    // The plug-in starts GDI+ for its editor; a start of our own nests and costs nothing.
    const std::uintptr_t drawingToken = startDrawing();

    HINSTANCE instance = ownModuleInstance();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = panelProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));   // the arrow (IDC_ARROW)
    windowClass.lpszClassName = panelClassName;
    RegisterClassExW(&windowClass);   // registered already by an earlier panel: fine

    // Centres on the owner's rectangle if the owner is a live window, else on the work area of the
    // cursor's monitor.
    const RECT reference = owner != nullptr && IsWindow(owner) ? [&] {
        RECT r{};
        GetWindowRect(owner, &r);
        return r;
    }() : monitorWorkArea(owner);
    const int width = panelPixelWidth(data->scale);
    const int height = panelPixelHeight(data->scale);
    // A 500 pixel wide panel over a reference from 100 to 1300 starts at 100 + (1200 - 500) / 2 =
    // 450.
    const int x = reference.left + (reference.right - reference.left - width) / 2;
    const int y = reference.top + (reference.bottom - reference.top - height) / 2;
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, panelClassName, panelTitle,
                                  WS_POPUP | WS_VISIBLE, x, y, width, height, owner, nullptr,
                                  instance, data);
    if (window == nullptr) {
        delete data;
        stopDrawing(drawingToken);
        return updateChoiceNoPanel;
    }
    const int corner = panelCornerEllipse(data->scale);
    // The region leaves out its right and bottom edges, hence the extra pixel. Windows owns it
    // once it is set, so it isn't deleted here.
    SetWindowRgn(window, CreateRoundRectRgn(0, 0, width + 1, height + 1, corner, corner), TRUE);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    MSG message;
    bool quit = false;
    // Takes messages for the whole thread, so its other windows keep working while this call
    // waits.
    while (!data->done) {
        // Covers a window destroyed by something other than finish(), which leaves done false.
        if (!IsWindow(window)) {
            break;
        }
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            break;
        }
        if (got < 0) {
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (IsWindow(window)) {
        // The thread is quitting with the panel still open: the window goes before its data.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    // Read before the delete; after a quit it is still the default, updateChoiceClose.
    const int result = data->result;
    delete data;
    stopDrawing(drawingToken);
    if (quit) {
        // The quit was meant for the host's own loop: hand it on.
        PostQuitMessage(static_cast<int>(message.wParam));
    }
    return result;
}

}  // namespace VeloraUpdateShield
