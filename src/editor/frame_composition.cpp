/*
 * Builds one frame of the console in memory. composeFrame makes the static and composition layers
 * again when their size no longer fits, paints the static picture into its own layer, then has
 * composeLiveParts copy that picture back under the changed live parts and draw them again. The
 * session's liveMemo links one frame to the next: it describes what the composition layer holds,
 * so it is marked invalid whenever that is unknown, and the next plan then covers the whole frame.
 */
#include "editor/frame_composition.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "editor/back_buffer.h"
#include "editor/console_painter.h"
#include "editor/live_redraw.h"
#include "testing/fault_points.h"

namespace {

// The size must match exactly, so a resize makes the layer again; a null pixel pointer marks a
// layer that could not be made.
bool layerMade(const BackBuffer& layer, int width, int height) {
    return layer.pixels != nullptr && layer.width == width && layer.height == height;
}

// Brings the composition layer up to date: the static layer is put back under the live parts
// whose drawing changed (and those they touch), and those are drawn again.
void composeLiveParts(EditorSession& editor, float sx, float sy, PixelRect& changed) {
    BackBuffer& frame = editor.compositionLayer;
    const BackBuffer& still = editor.staticLayer;
    std::unique_ptr<Canvas> g = canvasOnLayer(frame);
    changed = {0, 0, frame.width, frame.height};
    // Without a canvas the frame shows the static picture alone. The live parts are then missing
    // from it, so the memo is dropped and the next frame draws them all.
    if (!g) {
        copyLayerPixels(still, frame, 0, 0, frame.width, frame.height);
        editor.liveMemo.valid = false;
        return;
    }
    g->scaleTransform(sx, sy);
    g->setQuality(Quality::antiAlias);
    const ConsoleView view = sessionView(editor);
    const LiveRedraw plan = planLiveRedraw(*g, view, editor.knobCache, editor.liveMemo);
    if (plan.whole) {
        copyLayerPixels(still, frame, 0, 0, frame.width, frame.height);
    } else {
        // An inside-out rectangle, so the first part's corners replace all four values. If no part
        // is redrawn it stays inside out, which callers read as empty.
        changed = {frame.width, frame.height, 0, 0};
        for (int part = 0; part < livePartCount; ++part) {
            if (plan.redraw[part]) {
                const PixelRect p = pixelsOf(plan.area[part], sx, sy);
                copyLayerPixels(still, frame, p.x0, p.y0, p.x1, p.y1);
                changed = {std::min(changed.x0, p.x0), std::min(changed.y0, p.y0),
                           std::max(changed.x1, p.x1), std::max(changed.y1, p.y1)};
            }
        }
        // A part's pixels can reach past the frame, as they are rounded outwards; the reported
        // area may not.
        changed = {std::max(changed.x0, 0), std::max(changed.y0, 0),
                   std::min(changed.x1, frame.width), std::min(changed.y1, frame.height)};
    }
    editor.liveMemo.valid = false;   // until every planned part is drawn
    injectFault(FaultSite::editorPaint);
    drawPlannedParts(*g, plan, view, editor.knobCache);
    // Reached only when the drawing ran to its end. Leaving earlier keeps the memo invalid, so a
    // half-drawn frame is never taken for a finished one.
    editor.liveMemo = plan.next;
}

int scaledSize(float scale, float designSize) {
    // Adding a half rounds to the nearest pixel; a product that lands just under a whole number
    // would otherwise lose one.
    return static_cast<int>(scale * designSize + 0.5f);
}

}   // namespace

// The rectangle excludes x1 and y1 and is cut to both layers, so callers may pass parts that hang
// over an edge.
void copyLayerPixels(const BackBuffer& from, BackBuffer& to, int x0, int y0, int x1, int y1) {
    const int left = std::max(x0, 0), top = std::max(y0, 0);
    const int right = std::min({x1, from.width, to.width}),
              bottom = std::min({y1, from.height, to.height});
    if (from.pixels == nullptr || to.pixels == nullptr || right <= left || bottom <= top) {
        return;
    }
    finishLayerDrawing(from);
    finishLayerDrawing(to);
    const std::size_t rowBytes = static_cast<std::size_t>(right - left) * 4;
    // Each layer has its own stride, so the rows are copied one by one, at 4 bytes a pixel.
    for (int y = top; y < bottom; ++y) {
        std::memcpy(to.pixels + static_cast<std::ptrdiff_t>(y) * to.stride + left * 4,
                    from.pixels + static_cast<std::ptrdiff_t>(y) * from.stride + left * 4,
                    rowBytes);
    }
    layerPixelsChanged(to);
}

bool composeFrame(EditorSession& editor, void* compatible, int width, int height,
                  PixelRect* changed) {
    const float sx = static_cast<float>(width) / designWidth;
    const float sy = static_cast<float>(height) / designHeight;

    BackBuffer& still = editor.staticLayer;
    if (!layerMade(still, width, height)) {
        freeBackBuffer(still);
        makeBackBuffer(still, compatible, width, height);
        editor.liveMemo.valid = false;   // new layers hold nothing of the live layer yet
        if (still.pixels != nullptr) {
            if (std::unique_ptr<Canvas> g = canvasOnLayer(still)) {
                g->scaleTransform(sx, sy);
                g->setQuality(Quality::antiAlias);
                drawStaticLayer(*g);
            }
        }
    }
    BackBuffer& frame = editor.compositionLayer;
    if (!layerMade(frame, width, height)) {
        freeBackBuffer(frame);
        makeBackBuffer(frame, compatible, width, height);
        editor.liveMemo.valid = false;
    }
    // Both layers are checked again because making either may have failed; the caller then gets no
    // frame.
    if (!layerMade(frame, width, height) || !layerMade(still, width, height)) {
        editor.liveMemo.valid = false;
        return false;
    }
    PixelRect drawn{0, 0, width, height};
    composeLiveParts(editor, sx, sy, drawn);
    if (changed != nullptr) {
        *changed = drawn;
    }
    ++editor.paintCount;
    return true;
}

WindowSize editorWindowSize(const EditorState& editor) {
    return {scaledSize(editor.scale, designWidth), scaledSize(editor.scale, designHeight)};
}

WindowSize switchCompact(EditorSession& session, bool on) {
    EditorState& editor = session.state;
    editor.compact = on;
    editor.scale = on ? 0.8f : 1.0f;
    // The size follows from the scale, so the scale has to be set first.
    const WindowSize size = editorWindowSize(editor);
    session.port.editorSizeChanged(size.width, size.height);
    return size;
}
