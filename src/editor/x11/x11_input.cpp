// The editor window's X events: pointer, wheel, double-clicks and keys mapped to design units
// and handed to the console's gestures, as the Windows window procedure hands its messages.
#include "editor/x11/xlib.h"

#include "editor/edit_steps.h"
#include "editor/editor_glue.h"
#include "editor/editor_timer.h"
#include "editor/pointer_gestures.h"
#include "editor/session_actions.h"
#include "editor/value_entry.h"
#include "editor/x11/x11_editor.h"

namespace {

// The wheel's step as Windows reports it: one notch.
constexpr int wheelNotch = 120;
// A host frame at most this much larger than the editor (in both directions) is the
// plug-in's own frame and hides as a whole; a larger one holds more than the editor.
constexpr int ownFrameSlack = 140;

Window topLevelOf(Display* display, Window window) {
    Window root = 0, parent = 0, current = window;
    Window* children = nullptr;
    unsigned count = 0;
    while (XQueryTree(display, current, &root, &parent, &children, &count) != 0) {
        if (children != nullptr) {
            XFree(children);
            children = nullptr;
        }
        if (parent == root || parent == 0) {
            return current;
        }
        current = parent;
    }
    return window;
}

class X11Actions final : public SessionActions {
public:
    X11Actions(X11Editor& editor, unsigned modifiers)
        : SessionActions(editor.session), editor_(editor), modifiers_(modifiers) {}

    void setCompact(bool on) override { setCompactX11(editor_, on); }
    void feedbackClicked() override { port_.feedbackClicked(&editor_, session_.compositionLayer); }
    void updateBadgeClicked() override {
        port_.updateBadgeClicked(&editor_);
        repaint();
    }
    void updateBannerClicked() override {
        port_.updateBannerClicked(&editor_);
        repaint();
    }

    bool shiftHeld() const override { return (modifiers_ & ShiftMask) != 0; }
    std::uint64_t nowMs() const override { return editorClockMs(); }
    // Typed entry reads KeyPress from our window (hosts such as Ardour forward no keys), so a
    // click on a control gives it the keyboard.
    void focus() override {
        if (!editor_.windowGone) {
            XSetInputFocus(editor_.display, editor_.window, RevertToParent, CurrentTime);
        }
    }
    // The server grabs the pointer for our window from a press to its release by itself.
    void capturePointer() override {}
    void releasePointer() override {}
    void repaint() override { editor_.frameWanted = true; }
    void hideHostFrame() override {
        Display* display = editor_.display;
        const Window top = topLevelOf(display, editor_.parent);
        XWindowAttributes frame{};
        if (XGetWindowAttributes(display, top, &frame) != 0 &&
            frame.width - editor_.width < ownFrameSlack &&
            frame.height - editor_.height < ownFrameSlack) {
            XUnmapWindow(display, top);
            return;
        }
        XUnmapWindow(display, editor_.parent);
    }
    // The menu does not hold the thread: a later click on an item changes the program.
    std::int32_t choosePreset() override {
        showPresetPopup(editor_, port_.currentProgram());
        return -1;
    }

private:
    X11Editor& editor_;
    unsigned modifiers_;
};

// A key as the typed entry's character (0 for keys it never reads).
char32_t entryCharacter(XKeyEvent& key) {
    char text[8] = {};
    KeySym symbol = NoSymbol;
    const int length = XLookupString(&key, text, sizeof text, &symbol, nullptr);
    switch (symbol) {
        case XK_Return:
        case XK_KP_Enter: return U'\r';
        case XK_Escape: return 27;
        case XK_BackSpace: return 8;
        case XK_KP_Add: return U'+';
        case XK_KP_Subtract: return U'-';
        case XK_KP_Decimal:
        case XK_KP_Separator: return U'.';
        default: break;
    }
    if (symbol >= XK_KP_0 && symbol <= XK_KP_9) {
        return U'0' + static_cast<char32_t>(symbol - XK_KP_0);
    }
    return length == 1 ? static_cast<unsigned char>(text[0]) : 0;
}

void onButtonPress(X11Editor& editor, const XButtonEvent& button) {
    EditorState& state = editor.session.state;
    X11Actions actions(editor, button.state);
    const DesignPoint p = designPoint(button.x, button.y, state.scale);
    switch (button.button) {
        case Button1:
            if (editor.clicks.press(button.time, button.x, button.y)) {
                onDoubleClick(state, actions, p.x, p.y);
            } else {
                onPointerDown(state, actions, p.x, p.y);
            }
            break;
        case Button4: onWheel(state, actions, p.x, p.y, wheelNotch); break;
        case Button5: onWheel(state, actions, p.x, p.y, -wheelNotch); break;
        default: break;
    }
}

}   // namespace

void handleEditorEvent(X11Editor& editor, XEvent& event) {
    if (handlePopupEvent(editor, event)) {
        return;
    }
    EditorState& state = editor.session.state;
    switch (event.type) {
        case Expose:
            if (event.xexpose.window == editor.window) {
                editor.exposed = true;
                editor.frameWanted = true;
                editor.wholeWanted = true;
            }
            break;
        case ConfigureNotify:
            if (event.xconfigure.window == editor.parent) {
                editor.session.hostWidth = event.xconfigure.width;
                editor.session.hostHeight = event.xconfigure.height;
            } else if (event.xconfigure.window == editor.window) {
                editor.width = event.xconfigure.width;
                editor.height = event.xconfigure.height;
                editor.frameWanted = true;
                editor.wholeWanted = true;
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == editor.window) {
                editor.windowGone = true;
            }
            break;
        case MotionNotify: {
            // Only the latest position matters.
            while (XCheckTypedWindowEvent(editor.display, editor.window, MotionNotify, &event)) {
            }
            X11Actions actions(editor, event.xmotion.state);
            const DesignPoint p = designPoint(event.xmotion.x, event.xmotion.y, state.scale);
            onPointerMove(state, actions, p.x, p.y);
            break;
        }
        case ButtonPress:
            if (event.xbutton.window == editor.window) {
                onButtonPress(editor, event.xbutton);
            }
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1) {
                X11Actions actions(editor, event.xbutton.state);
                onPointerUp(state, actions);
            }
            break;
        case KeyPress: {
            X11Actions actions(editor, event.xkey.state);
            if ((event.xkey.state & ControlMask) != 0 &&
                historyKey(state, actions, static_cast<char32_t>(XLookupKeysym(&event.xkey, 0)),
                           (event.xkey.state & ShiftMask) != 0)) {
                actions.repaint();
                break;
            }
            const EntryResult result =
                typeEntryCharacter(state.valueEntry, entryCharacter(event.xkey), editorClockMs());
            finishEntryKey(state, actions, result);
            break;
        }
        default: break;
    }
}

bool takeHostKey(EditorSession& session, std::int32_t character, std::intptr_t vstKey,
                 std::int32_t modifiers) {
    // Only while the editor shows: keys typed into a host with the editor closed must not
    // set a value nobody sees. The target stays for when the editor opens again.
    auto* editor = static_cast<X11Editor*>(session.window);
    if (editor == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> ui(editor->uiLock);
    if (editor->windowGone) {
        return false;
    }
    X11Actions actions(*editor, 0);
    if (hostHistoryKey(session.state, actions, character, modifiers)) {
        actions.repaint();
        return true;
    }
    const EntryResult result =
        handleHostKey(session.state.valueEntry, character, vstKey, editorClockMs());
    return finishEntryKey(session.state, actions, result);
}
