/*
 * Draws and runs a preset menu in an X window of its own, with its state in editor.popup. Showing
 * it sizes the window from the name button and the preset count, makes a pixel layer and grabs the
 * pointer. Each event is offered to handlePopupEvent before the editor handles it, which repaints
 * the menu, chooses an item or dismisses it. Painting and hit testing share the row measures below
 * and the scale stored when the menu opened, so they must change together. Closing resets the
 * whole state.
 */
#include "editor/x11/preset_popup.h"

#include <algorithm>

#include "editor/back_buffer.h"
#include "editor/console_layout.h"
#include "editor/edit_steps.h"
#include "editor/palette.h"
#include "editor/x11/x11_editor.h"
#include "state/factory_presets.h"

namespace {

using namespace palette;

// In design units, scaled with the editor.
constexpr float itemHeight = 18.0f;
constexpr float padding = 4.0f;

const layout::Area nameButton = layout::topBarArea(layout::TopBarButton::presetMenu);

// Redraws the whole menu into its layer, then copies that to the window. A layer that could not be
// made has null pixels, and nothing is drawn.
void paintPopup(X11Editor& editor) {
    PresetPopup& popup = editor.popup;
    if (popup.layer.pixels == nullptr) {
        return;
    }
    if (std::unique_ptr<Canvas> g = canvasOnLayer(popup.layer)) {
        // From here on all drawing is in design units, so w and h are the pixel size divided back
        // by the scale.
        g->scaleTransform(popup.scale, popup.scale);
        g->setQuality(Quality::antiAlias);
        const float w = static_cast<float>(popup.width) / popup.scale;
        const float h = static_cast<float>(popup.height) / popup.scale;
        g->fillRect({0, 0, w, h}, solidBrush(idleFace));
        // The half-unit inset keeps the one-unit stroke wholly inside the window.
        g->strokeRect({0.5f, 0.5f, w - 1.0f, h - 1.0f}, solidPen(idleBorderHovered, 1.0f));
        TextFormat format;
        format.vertical = TextAlign::centre;
        format.noWrap = true;
        format.ellipsis = true;
        for (int i = 0; i < factoryPresetCount; ++i) {
            // Row 2 starts at 4 + 2 * 18 = 40 units; presetPopupItemAt inverts this sum.
            const RectF row{padding, padding + itemHeight * static_cast<float>(i), w - 2 * padding,
                            itemHeight};
            if (i == popup.hover) {
                g->fillRect(row, solidBrush(litFaceCyan));
            }
            const bool current = i == popup.current;
            if (current) {
                g->fillEllipse({row.x + 5.0f, row.y + itemHeight / 2 - 3.0f, 6.0f, 6.0f},
                               solidBrush(accentCyan));
            }
            g->drawText(factoryPresets[i].name, uiFont(11.0f, current),
                        {row.x + 18.0f, row.y, row.w - 22.0f, row.h}, format,
                        solidBrush(current ? lightCyan : brightText));
        }
    }
    // Cairo must finish its pending drawing before the pixels are read directly.
    finishLayerDrawing(popup.layer);
    // XCreateImage wraps the layer's memory without copying it, so the stride must be cairo's own.
    XImage* image = XCreateImage(editor.display, editor.visual, static_cast<unsigned>(editor.depth),
                                 ZPixmap, 0, reinterpret_cast<char*>(popup.layer.pixels),
                                 static_cast<unsigned>(popup.width),
                                 static_cast<unsigned>(popup.height), 32, popup.layer.stride);
    if (image != nullptr) {
        XPutImage(editor.display, popup.window, editor.gc, image, 0, 0, 0, 0,
                  static_cast<unsigned>(popup.width), static_cast<unsigned>(popup.height));
        image->data = nullptr;   // the layer's pixels stay the layer's
        XDestroyImage(image);
    }
}

// Closes the menu first, then changes the program; a number outside the presets, such as -1, just
// closes it.
void choose(X11Editor& editor, std::int32_t program) {
    closePresetPopup(editor);
    if (program >= 0 && program < factoryPresetCount) {
        changeProgramAsStep(editor.session.state, editor.session.port, program);
    }
    editor.frameWanted = true;
}

}   // namespace

std::int32_t presetPopupItemAt(const PresetPopup& popup, int x, int y) {
    const float dx = static_cast<float>(x) / popup.scale;
    const float dy = (static_cast<float>(y) / popup.scale - padding) / itemHeight;
    if (x < 0 || x >= popup.width || dy < 0.0f || dx < padding ||
        dx > static_cast<float>(popup.width) / popup.scale - padding) {
        return -1;
    }
    const int item = static_cast<int>(dy);
    // The padding below the last row gives an index equal to the count, which is no item.
    return item < factoryPresetCount ? item : -1;
}

void showPresetPopup(X11Editor& editor, std::int32_t currentProgram) {
    closePresetPopup(editor);
    PresetPopup& popup = editor.popup;
    // Kept as a copy, so drawing and hit tests match the window's size even if the editor's scale
    // changes meanwhile.
    popup.scale = editor.session.state.scale;
    popup.current = currentProgram;
    popup.hover = -1;
    // Adding 0.5 rounds to the nearest pixel. With 32 presets the height is 32 * 18 + 8 = 584
    // units, or 730 pixels at scale 1.25.
    popup.width = static_cast<int>(static_cast<float>(nameButton.w) * popup.scale + 0.5f);
    popup.height =
        static_cast<int>((itemHeight * factoryPresetCount + 2 * padding) * popup.scale + 0.5f);

    // Just below the name button, kept on the screen.
    int x = 0, y = 0;
    Window child = 0;
    const Window root = DefaultRootWindow(editor.display);
    // The menu is a child of the root window, so the button's lower left corner is translated to
    // root coordinates.
    XTranslateCoordinates(
        editor.display, editor.window, root,
        static_cast<int>(static_cast<float>(nameButton.x) * popup.scale),
        static_cast<int>(static_cast<float>(nameButton.y + nameButton.h) * popup.scale), &x, &y,
        &child);
    const int screen = DefaultScreen(editor.display);
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
    // menu larger than the screen starts at 0.
    x = std::clamp(x, 0, std::max(0, DisplayWidth(editor.display, screen) - popup.width));
    y = std::clamp(y, 0, std::max(0, DisplayHeight(editor.display, screen) - popup.height));

    makeBackBuffer(popup.layer, nullptr, popup.width, popup.height);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = DefaultColormap(editor.display, screen);
    attributes.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask;
    popup.window = XCreateWindow(
        editor.display, root, x, y, static_cast<unsigned>(popup.width),
        static_cast<unsigned>(popup.height), 0, editor.depth, InputOutput, editor.visual,
        CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XMapRaised(editor.display, popup.window);
    // Presses anywhere come to us while it shows (ours with their own window, others as the
    // popup's), so a click outside closes it as a menu closes.
    popup.grabbed =
        XGrabPointer(editor.display, popup.window, True,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    paintPopup(editor);
}

// Each step copes with a menu that is not there, so this may be called at any time while the
// connection is open. The reset at the end makes showing() false.
void closePresetPopup(X11Editor& editor) {
    PresetPopup& popup = editor.popup;
    if (popup.grabbed) {
        XUngrabPointer(editor.display, CurrentTime);
    }
    if (popup.window != 0) {
        XDestroyWindow(editor.display, popup.window);
    }
    freeBackBuffer(popup.layer);
    popup = PresetPopup{};
}

bool handlePopupEvent(X11Editor& editor, const XEvent& event) {
    PresetPopup& popup = editor.popup;
    if (!popup.showing()) {
        return false;
    }
    const bool own = event.xany.window == popup.window;
    switch (event.type) {
        case Expose:
            // Expose events come in series; count 0 marks the last, so one repaint serves them
            // all.
            if (own && event.xexpose.count == 0) {
                paintPopup(editor);
            }
            return own;
        case MotionNotify:
            // Motion over other windows is swallowed too, so the editor's gestures rest while the
            // menu shows.
            if (own) {
                const std::int32_t item =
                    presetPopupItemAt(popup, event.xmotion.x, event.xmotion.y);
                if (item != popup.hover) {
                    popup.hover = item;
                    paintPopup(editor);
                }
            }
            return true;
        case ButtonPress:
            editor.clicks = DoubleClick{};   // a press the menu takes starts no double-click
            // A left press on the padding yields -1 and closes the menu without a change. Wheel
            // and middle buttons inside the menu are taken but do nothing.
            if (event.xbutton.button == Button1 && own) {
                choose(editor, presetPopupItemAt(popup, event.xbutton.x, event.xbutton.y));
            } else if (event.xbutton.button == Button1 || event.xbutton.button == Button3 || !own) {
                choose(editor, -1);   // dismissed
            }
            return true;
        case ButtonRelease: return own;   // the editor's own release ends its press as usual
        case KeyPress: {
            XKeyEvent key = event.xkey;
            if (XLookupKeysym(&key, 0) == XK_Escape) {
                choose(editor, -1);
                return true;
            }
            // Other keys go on to the editor's typed entry.
            return false;
        }
        default: return own;
    }
}
