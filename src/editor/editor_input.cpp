#include "editor/editor_input.h"

#include "editor/edit_steps.h"
#include "editor/editor_timer.h"
#include "editor/editor_window.h"
#include "editor/pointer_gestures.h"
#include "editor/preset_menu.h"
#include "editor/session_actions.h"
#include "testing/fault_points.h"

namespace {

// A host frame at most this much larger than the editor (in both directions) is the
// plug-in's own frame and hides as a whole; a larger one holds more than the editor.
constexpr LONG ownFrameSlack = 140;

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

// The gestures' view of the instance (through the session's port) and of the editor's
// window (null when a host key arrives while the editor is closed).
class WindowActions final : public SessionActions {
public:
    WindowActions(HWND window, EditorSession& session) : SessionActions(session), window_(window) {}

    void setCompact(bool on) override { ::setCompact(session_, on); }
    void feedbackClicked() override { port_.feedbackClicked(window_, session_.compositionLayer); }
    // The badge and the banner show what the check found.
    void updateBadgeClicked() override {
        port_.updateBadgeClicked(window_);
        InvalidateRect(window_, nullptr, FALSE);
    }
    void updateBannerClicked() override {
        port_.updateBannerClicked(window_);
        InvalidateRect(window_, nullptr, FALSE);
    }

    bool shiftHeld() const override { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
    std::uint64_t nowMs() const override { return editorClockMs(); }
    void focus() override {
        if (window_ != nullptr) {
            SetFocus(window_);
        }
    }
    void capturePointer() override {
        if (window_ != nullptr) {
            SetCapture(window_);
        }
    }
    void releasePointer() override {
        if (window_ != nullptr) {
            ReleaseCapture();
        }
    }
    void repaint() override {
        if (window_ != nullptr) {
            InvalidateRect(window_, nullptr, FALSE);
        }
    }
    void hideHostFrame() override {
        if (window_ == nullptr) {
            return;
        }
        const HWND root = GetAncestor(window_, GA_ROOT);
        RECT rootBox{};
        RECT editorBox{};
        if (root != nullptr && IsWindow(root) && GetWindowRect(root, &rootBox) && GetWindowRect(window_, &editorBox) &&
            width(rootBox) - width(editorBox) < ownFrameSlack && height(rootBox) - height(editorBox) < ownFrameSlack) {
            ShowWindow(root, SW_HIDE);
            return;
        }
        const HWND parent = GetParent(window_);
        ShowWindow(parent != nullptr && IsWindow(parent) ? parent : window_, SW_HIDE);
    }
    std::int32_t choosePreset() override {
        return window_ != nullptr ? choosePresetFromMenu(window_, session_.state.scale, port_.currentProgram()) : -1;
    }

private:
    HWND window_;
};

// The casts to short keep the sign. During a captured drag the pointer can be left of or above the
// window: a low word of 0xFFF6 means -10, and without the cast it would read as 65526.
DesignPoint pointerOf(LPARAM position, float scale) {
    return designPoint(static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)), scale);
}

}  // namespace

// Keystrokes are stamped with this clock and the timer tick subtracts those stamps from it, so
// both sides must read the time here and not from another source.
std::uint64_t editorClockMs() { return GetTickCount64() + clockShiftMs(); }

LRESULT handleEditorInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, EditorSession* session) {
    if (session == nullptr) {
        return message == WM_MOUSEWHEEL || message == WM_KEYDOWN || message == WM_CAPTURECHANGED
                   ? DefWindowProcW(window, message, wParam, lParam)
                   : 0;
    }
    EditorState& editor = session->state;
    WindowActions actions(window, *session);
    switch (message) {
        case WM_MOUSEMOVE: {
            const DesignPoint p = pointerOf(lParam, editor.scale);
            onPointerMove(editor, actions, p.x, p.y);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            const DesignPoint p = pointerOf(lParam, editor.scale);
            onPointerDown(editor, actions, p.x, p.y);
            return 0;
        }
        case WM_LBUTTONUP: onPointerUp(editor, actions); return 0;
        case WM_CAPTURECHANGED:
            // Another window took the pointer in mid-drag (a host dialogue, a task switch):
            // the button-up will not come here, so the drag ends now, as a button-up ends it,
            // rather than going on with the pointer hovering.
            if (reinterpret_cast<HWND>(lParam) != window) {
                onPointerUp(editor, actions);
            }
            return 0;
        case WM_LBUTTONDBLCLK: {
            const DesignPoint p = pointerOf(lParam, editor.scale);
            onDoubleClick(editor, actions, p.x, p.y);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // The wheel's position comes in screen pixels.
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ScreenToClient(window, &at);
            const DesignPoint p = designPoint(at.x, at.y, editor.scale);
            if (!onWheel(editor, actions, p.x, p.y, static_cast<short>(HIWORD(wParam)))) {
                return DefWindowProcW(window, message, wParam, lParam);
            }
            return 0;
        }
        case WM_KEYDOWN: {
            if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 &&
                historyKey(editor, actions, static_cast<char32_t>(wParam), actions.shiftHeld())) {
                actions.repaint();
                return 0;
            }
            const EntryResult result = onEntryKeyDown(editor.valueEntry, static_cast<std::uint32_t>(wParam), editorClockMs());
            if (!finishEntryKey(editor, actions, result)) {
                return DefWindowProcW(window, message, wParam, lParam);
            }
            return 0;
        }
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool takeHostKey(EditorSession& session, std::int32_t character, std::intptr_t vstKey, std::int32_t modifiers) {
    // Only while the editor shows: keys typed into a host with the editor closed must not
    // set a value nobody sees. The target stays for when the editor opens again.
    const HWND window = static_cast<HWND>(session.window);
    if (window == nullptr || !IsWindow(window)) {
        return false;
    }
    WindowActions actions(window, session);
    if (hostHistoryKey(session.state, actions, character, modifiers)) {
        actions.repaint();
        return true;
    }
    const EntryResult result = handleHostKey(session.state.valueEntry, character, vstKey, editorClockMs());
    return finishEntryKey(session.state, actions, result);
}
