/*
 * Decides which live parts a frame must draw again, then draws them. planLiveRedraw runs each part
 * through a fingerprint canvas, compares the result with the memo of the last frame, and spreads
 * the choice to overlapping parts. The plan carries the next memo, which the caller may store only
 * after drawPlannedParts has finished.
 */
#include "editor/live_redraw.h"

#include <algorithm>
#include <cmath>

#include "editor/console_painter.h"
#include "canvas/fingerprint_canvas.h"

namespace {

bool empty(const RectF& r) { return r.w <= 0.0f || r.h <= 0.0f; }

// An empty rectangle adds nothing; without this check a hidden part's zero rectangle would stretch
// the union to the origin.
RectF unite(const RectF& a, const RectF& b) {
    if (empty(a) || empty(b)) {
        return empty(a) ? b : a;
    }
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The comparisons are strict, so rectangles that only share an edge do not touch.
bool touch(const RectF& a, const RectF& b) {
    return !empty(a) && !empty(b) && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

LiveRedraw planLiveRedraw(Canvas& like, const ConsoleView& view, KnobCache& knobCache, const LiveLayerMemo& memo) {
    LiveRedraw plan;
    plan.whole = !memo.valid;
    FingerprintCanvas probe(like);
    probe.reset();
    // The fingerprint of a canvas on which nothing was drawn, used below to recognise hidden
    // parts.
    const std::uint64_t nothing = probe.fingerprint();
    for (int part = 0; part < livePartCount; ++part) {
        probe.reset();
        drawLivePart(probe, part, view, knobCache);
        plan.next.fingerprint[part] = probe.fingerprint();
        // A part that draws nothing (the banners while they do not show) covers nothing.
        plan.next.bounds[part] = plan.next.fingerprint[part] == nothing ? RectF{} : livePartBounds(part, view);
        // Includes the old bounds, so a part that moved, shrank or vanished is also wiped from
        // where it was.
        plan.area[part] = plan.whole ? plan.next.bounds[part] : unite(plan.next.bounds[part], memo.bounds[part]);
        plan.redraw[part] = plan.whole || plan.next.fingerprint[part] != memo.fingerprint[part];
    }
    plan.next.valid = true;
    // A redrawn part's area is put back to the static layer, so whatever else lies there is
    // drawn again too, and what lies under that, until nothing more is touched.
    for (bool grew = true; grew;) {
        // Flags only ever turn on, and a pass that turns on none is the last, so the loop ends.
        grew = false;
        for (int a = 0; a < livePartCount; ++a) {
            for (int b = 0; b < livePartCount; ++b) {
                if (plan.redraw[a] && !plan.redraw[b] && touch(plan.area[a], plan.area[b])) {
                    plan.redraw[b] = true;
                    grew = true;
                }
            }
        }
    }
    return plan;
}

void drawPlannedParts(Canvas& g, const LiveRedraw& plan, const ConsoleView& view, KnobCache& knobCache) {
    for (int part = 0; part < livePartCount; ++part) {
        if (plan.redraw[part]) {
            drawLivePart(g, part, view, knobCache);
        }
    }
}

PixelRect pixelsOf(const RectF& r, float sx, float sy) {
    return {static_cast<int>(std::floor(r.x * sx)), static_cast<int>(std::floor(r.y * sy)),
            static_cast<int>(std::ceil((r.x + r.w) * sx)), static_cast<int>(std::ceil((r.y + r.h) * sy))};
}
