/*
 * Creates the editor's child window inside the host's, routes its messages and paints it. The
 * session pointer passes through the creation parameters into the window's user data, where the
 * window procedure looks it up for later messages. A timer tick takes readings from the port and
 * may invalidate the window; the paint that follows composes a frame into the session's
 * composition layer and copies the damaged part to the screen. Pointer and key messages go on to
 * the input handler. Destruction stops the timer and releases the layers while the session is
 * still reachable.
 */
#include "editor/editor_window.h"

#include <algorithm>

#include "editor/back_buffer.h"
#include "editor/editor_input.h"
#include "editor/editor_timer.h"
#include "editor/frame_composition.h"
#include "shield/host_shield.h"

namespace {

constexpr wchar_t editorClassName[] = L"VevovuZezarodUI";
constexpr wchar_t editorTitle[] = L"VevovuZezarod v3.1.0";
constexpr UINT_PTR meterTimer = 1;
constexpr UINT meterTimerMs = 20;

// Looks the module up by an address inside it, so a plug-in DLL gets its own handle and not the
// host executable's. The reference count stays unchanged, so no FreeLibrary is owed.
HINSTANCE moduleHandle() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&moduleHandle), &module);
    return module;
}

void registerEditorClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the window would never receive WM_LBUTTONDBLCLK, which the input handler
    // relies on.
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = editorWindowProc;
    wc.hInstance = moduleHandle();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = editorClassName;
    RegisterClassExW(&wc);   // fails harmlessly when the class exists from an earlier open
}

// The host's frame gets the console's dark caption and border where the system offers them:
// on the window just below the root in the parent chain (the parent itself when it is a
// direct child of the top-level window).
void colourHostFrame(HWND parent) {
    const HWND root = GetAncestor(parent, GA_ROOT);
    HWND target = parent;
    // With parent P inside A inside root R, the target moves from P to A and stops there, because
    // the next step up is R.
    for (HWND up = GetParent(target); up != nullptr && up != root; up = GetParent(target)) {
        target = up;
    }
    HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
    if (dwm == nullptr) {
        return;
    }
    using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    if (auto set = reinterpret_cast<SetAttribute>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")))) {
        const DWORD on = 1;
        // These colours are COLORREFs, 0x00BBGGRR: the caption is red 07, green 0A, blue 0F.
        const DWORD caption = 0x000F0A07;
        const DWORD border = 0x00221B16;
        const DWORD text = 0x008C8278;
        set(target, 20, &on, sizeof on);   // immersive dark mode
        set(target, 19, &on, sizeof on);   // the same under its older number
        set(target, 35, &caption, sizeof caption);
        set(target, 34, &border, sizeof border);
        set(target, 36, &text, sizeof text);
    }
    FreeLibrary(dwm);
}

HWND windowOf(const EditorSession& session) { return static_cast<HWND>(session.window); }

void repaint(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// Only a moving tick advances the port's animation; the final frame repaints what is already
// there, and a still tick costs no paint.
void onTimer(HWND window, EditorSession& session) {
    const ConsolePort::Readings meter = session.port.readings();
    const TickReadings readings{meter.peakLeft, meter.peakRight, meter.correlation, meter.sleeping, editorClockMs()};
    switch (tickEditor(session.state, readings)) {
        case TickResult::moving:
            session.port.animate();
            repaint(window);
            break;
        case TickResult::finalFrame: repaint(window); break;
        case TickResult::still: break;
    }
}

}  // namespace

// The state switches first because the new size comes from it. With no window open, the host is
// still asked to resize.
void setCompact(EditorSession& session, bool on) {
    const WindowSize size = switchCompact(session, on);
    if (HWND window = windowOf(session)) {
        SetWindowPos(window, nullptr, 0, 0, size.width, size.height, SWP_NOZORDER | SWP_NOMOVE);
    }
    session.port.askHostToResize(size.width, size.height);
}

void paintEditor(HWND window, HDC target, const RECT& dirty, EditorSession& session) {
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // Nothing is copied when the client area is empty or no frame could be composed.
    if (width < 1 || height < 1 || !composeFrame(session, target, width, height)) {
        return;
    }
    const HDC frameDc = static_cast<HDC>(session.compositionLayer.dc);
    // The damage is clipped to the client area: a dirty span from 1000 to 1200 in a 1080 wide
    // window copies 80 pixels from x = 1000.
    const int x = std::max<int>(dirty.left, 0);
    const int y = std::max<int>(dirty.top, 0);
    const int w = std::min<int>(dirty.right, width) - x;
    const int h = std::min<int>(dirty.bottom, height) - y;
    // An empty damage rectangle copies the whole frame.
    if (w < 1 || h < 1) {
        BitBlt(target, 0, 0, width, height, frameDc, 0, 0, SRCCOPY);
        return;
    }
    BitBlt(target, x, y, w, h, frameDc, x, y, SRCCOPY);
}

LRESULT handleEditorMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, EditorSession* session) {
    switch (message) {
        case WM_CREATE: {
            // The session argument is still null here, since the user data is only set below; the
            // session comes from CreateWindowExW's last argument.
            auto* created = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            auto* opened = static_cast<EditorSession*>(created->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(opened));
            SetTimer(window, meterTimer, meterTimerMs, nullptr);
            if (opened != nullptr) {
                opened->timerRunning = true;
            }
            return 0;
        }
        // This also runs when the host destroys the parent window itself, so the session is
        // cleared here and not only in closeEditorWindow.
        case WM_DESTROY:
            KillTimer(window, meterTimer);
            if (session != nullptr) {
                session->timerRunning = false;
                releaseEditorResources(*session);
                session->window = nullptr;
                session->port.windowChanged(nullptr);
            }
            return 0;
        case WM_NCDESTROY: SetWindowLongPtrW(window, GWLP_USERDATA, 0); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint and EndPaint run even without a session: they validate the damaged area,
            // and WM_PAINT would otherwise keep coming.
            if (HDC dc = BeginPaint(window, &ps); dc != nullptr && session != nullptr) {
                paintEditor(window, dc, ps.rcPaint, *session);
            }
            EndPaint(window, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            if (session != nullptr && wParam != 0) {
                RECT client{};
                GetClientRect(window, &client);
                paintEditor(window, reinterpret_cast<HDC>(wParam), client, *session);
            }
            return 0;
        case WM_ERASEBKGND: return 1;   // every paint covers every pixel
        case WM_TIMER:
            if (session != nullptr && wParam == meterTimer) {
                onTimer(window, *session);
            }
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEWHEEL:
        case WM_KEYDOWN:
        case WM_CAPTURECHANGED: return handleEditorInput(window, message, wParam, lParam, session);
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK editorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Read before the message is handled, so it is null up to and including WM_CREATE. When
    // shielded returns false, the default procedure answers instead.
    auto* session = reinterpret_cast<EditorSession*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    LRESULT result = 0;
    auto work = [&] { result = handleEditorMessage(window, message, wParam, lParam, session); };
    if (!shielded(shieldComponent::editorWindow, work)) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return result;
}

// The window keeps the session's address, so the session must outlive it. WM_CREATE has run by the
// time CreateWindowExW returns, so the timer is set before session.window is.
bool openEditorWindow(EditorSession& session, void* parentWindow) {
    if (parentWindow == nullptr) {
        return false;
    }
    const HWND parent = static_cast<HWND>(parentWindow);
    registerEditorClass();
    const HWND window = CreateWindowExW(0, editorClassName, editorTitle,
                                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 1080, 680,
                                        parent, nullptr, moduleHandle(), &session);
    session.window = window;
    session.port.windowChanged(window);
    if (window == nullptr) {
        return false;
    }
    colourHostFrame(parent);
    // The 12 by 12 corner ellipse gives a radius of 6 pixels.
    SetWindowRgn(window, CreateRoundRectRgn(0, 0, 1081, 681, 12, 12), TRUE);   // the system owns the region
    if (session.state.compact) {
        // A reopened editor keeps its compact size, the size the host was last told.
        const WindowSize size = editorWindowSize(session.state);
        SetWindowPos(window, nullptr, 0, 0, size.width, size.height, SWP_NOZORDER | SWP_NOMOVE);
    }
    ShowWindow(window, SW_SHOW);
    // Paints the first frame now instead of waiting for the message loop.
    UpdateWindow(window);
    return true;
}

// DestroyWindow runs WM_DESTROY before it returns, so the port normally hears of the null window
// twice. It must be called on the thread that created the window. A second close finds no window
// and does nothing.
void closeEditorWindow(EditorSession& session) {
    if (HWND window = windowOf(session)) {
        DestroyWindow(window);
        session.window = nullptr;
        session.port.windowChanged(nullptr);
    }
}

void releaseEditorResources(EditorSession& session) {
    session.knobCache.clear();
    // The memo describes what the composition layer holds, so it must lapse with that layer;
    // otherwise a new layer could be taken as already drawn.
    session.liveMemo.valid = false;
    freeBackBuffer(session.compositionLayer);
    freeBackBuffer(session.staticLayer);
}

void repaintEditorWindow(void* window) {
    if (const HWND w = static_cast<HWND>(window); w != nullptr && IsWindow(w)) {
        repaint(w);
    }
}

// The window's timer drives the frames on Windows.
void idleEditorWindow(EditorSession&) {}
