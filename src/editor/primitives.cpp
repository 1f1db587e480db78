/*
 * Paints the console's controls and fixed decoration in design units, from plain values and state
 * flags the caller fills in. Panels, buttons, cells and the entry popup go through
 * drawRoundedRect, which fills and strokes one shared path. Shapes are painted back to front, so
 * the order of calls inside a function decides what stays visible. Between frames the code relies
 * on the caller's KnobCache: drawKnob looks up a body by rounded radius and has renderKnobBody
 * make it on a miss. drawBackground covers the whole 1080 by 680 area opaquely, so it must run
 * before anything else.
 */
#include "editor/primitives.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/palette.h"

namespace {

// Given a rectangle of zero size, this format centres the text on the point itself, which is how
// drawKnob places its label and value.
constexpr TextFormat centred{TextAlign::centre, TextAlign::centre, false, false};
constexpr TextFormat centredOneLine{TextAlign::centre, TextAlign::centre, true, true};
constexpr TextFormat pointAnchored{};

}  // namespace

Path roundedRectPath(float x, float y, float w, float h, float radius) {
    Path path;
    // The corner diameter is limited to the shorter side, so opposite arcs never overlap: an 88 by
    // 21 box with radius 20 gets d = 21 and semicircular ends. At 0.5 or less the corners would be
    // invisible, and a zero or negative radius also ends up here as a plain rectangle.
    const float d = std::min({2.0f * radius, w, h});
    if (d <= 0.5f) {
        path.addRect({x, y, w, h});
    } else {
        // The arcs run clockwise from the top left, each beginning at the side where the last one
        // left off. Keep this order, or the edges joining them would cross the shape.
        path.addArc({x, y, d, d}, 180.0f, 90.0f);
        path.addArc({x + w - d, y, d, d}, 270.0f, 90.0f);
        path.addArc({x + w - d, y + h - d, d, d}, 0.0f, 90.0f);
        path.addArc({x, y + h - d, d, d}, 90.0f, 90.0f);
    }
    path.close();
    return path;
}

// Either pointer may be null to leave out that part. The outline goes on after the fill and is
// centred on the path, so half its width falls outside the box.
void drawRoundedRect(Canvas& g, float x, float y, float w, float h, float radius, const Brush* fill,
                     const Pen* outline) {
    const Path path = roundedRectPath(x, y, w, h, radius);
    if (fill != nullptr) {
        g.fillPath(path, *fill);
    }
    if (outline != nullptr) {
        g.strokePath(path, *outline);
    }
}

void drawPanel(Canvas& g, float x, float y, float w, float h, std::u16string_view title, bool amber, float radius) {
    const Brush face = linearBrush({x, y}, 0xFF0D111A, {x, y + h}, 0xFF090C13);
    const Pen border = solidPen(0xB4222E42, 1.0f);
    drawRoundedRect(g, x, y, w, h, radius, &face, &border);
    // A faint highlight just under the top border; it stops one radius short of both sides to stay
    // clear of the rounded corners.
    g.strokeLine({x + radius, y + 1.0f}, {x + w - radius, y + 1.0f}, solidPen(0x1EB4D6F6, 1.0f));
    if (!title.empty()) {
        g.fillRect({x + 11.0f, y + 10.5f, 3.0f, 11.5f}, solidBrush(palette::accent(amber)));
        g.drawText(title, uiFont(10.0f, true), {x + 19.0f, y + 9.5f, 0.0f, 0.0f}, pointAnchored,
                   solidBrush(palette::panelTitle));
    }
}

void drawToggleButton(Canvas& g, float x, float y, float w, float h, std::u16string_view text, bool lit, bool amber,
                      bool hovered, float fontSize, float radius) {
    Brush face = solidBrush(hovered ? palette::idleFaceHovered : palette::idleFace);
    Pen border = solidPen(hovered ? palette::idleBorderHovered : palette::idleBorder, 1.0f);
    // Lit overrides hover: face, border and text colour are all replaced, so a lit button looks
    // the same with or without the pointer on it.
    if (lit) {
        face = solidBrush(amber ? palette::litFaceAmber : palette::litFaceCyan);
        border = solidPen(amber ? palette::litBorderAmber : palette::litBorderCyan, 1.25f);
    }
    drawRoundedRect(g, x, y, w, h, radius, &face, &border);
    if (text.empty()) {
        return;
    }
    Argb colour = hovered ? palette::brightText : palette::labelGrey;
    if (lit) {
        colour = palette::light(amber);
    }
    g.drawText(text, uiFont(fontSize, lit), {x + 2.0f, y, w - 4.0f, h}, centredOneLine, solidBrush(colour));
}

void drawValueCell(Canvas& g, float x, float y, float w, float h, const ValueCell& cell, const ValueEntry& entry) {
    const Argb accent = palette::accent(cell.amber);
    const Argb light = palette::light(cell.amber);
    const Brush face = solidBrush(cell.dragging ? 0xFF101723 : 0xFF0A0E16);
    Pen border = solidPen(palette::idleBorder, 1.0f);
    // Typed entry takes precedence over a drag when both flags are set.
    if (cell.entryTarget) {
        border = solidPen(light, 1.35f);
    } else if (cell.dragging) {
        border = solidPen(accent, 1.35f);
    }
    drawRoundedRect(g, x, y, w, h, 6.0f, &face, &border);

    Argb textColour = light;
    if (!cell.dragging && !cell.entryTarget) {
        // At rest, a one-sided value at or below 0.005 is greyed as being off. A two-sided cell
        // keeps its accent, since its neutral point is 0.5 and a low value there is a real
        // setting.
        textColour = (cell.value > 0.005f || cell.twoSided) ? accent : palette::labelGrey;
    }
    g.drawText(cell.text, uiFont(15.0f, true), {x, y + 3.0f, w, h - 14.0f}, centred, solidBrush(textColour));

    const float trackW = w - 18.0f;
    const float barY = y + h - 9.0f;
    g.fillRect({x + 9.0f, barY, trackW, 3.2f}, solidBrush(0xFF161E2C));
    const float v = std::clamp(cell.value, 0.0f, 1.0f);
    if (!cell.twoSided) {
        if (trackW * v > 1.0f) {
            g.fillRect({x + 9.0f, barY, trackW * v, 3.2f}, solidBrush(accent));
        }
    } else {
        const float cx = x + 9.0f + trackW / 2.0f;
        // Signed distance from the middle of the track. With w = 118 the track is 100 wide: v =
        // 0.75 gives e = 25 and a bar running right from cx, while v = 0.25 gives -25, so the bar
        // starts at cx - 25 with its width negated to stay positive. Within half a unit of the
        // middle no bar is drawn.
        const float e = (v - 0.5f) * trackW;
        if (e > 0.5f) {
            g.fillRect({cx, barY, e, 3.2f}, solidBrush(accent));
        } else if (e < -0.5f) {
            g.fillRect({cx + e, barY, -e, 3.2f}, solidBrush(accent));
        }
        // The centre mark is painted after the bar so that it stays visible, and stands 1.5 units
        // proud of the track above and below.
        g.fillRect({cx - 0.5f, y + h - 10.5f, 1.2f, 6.2f}, solidBrush(0xA0B4C6DC));
    }
    // The flag alone is not enough: the entry must also belong to this cell's parameter and hold
    // some text. The popup comes last so it lies over the cell.
    if (cell.entryTarget && entry.target == cell.parameter && !entry.text.empty()) {
        drawEntryPopup(g, x + w / 2.0f, y + h / 2.0f, 0.45f * h, entry);
    }
}

void drawEntryPopup(Canvas& g, float cx, float cy, float clearance, const ValueEntry& entry) {
    if (!entry.showing()) {
        return;
    }
    // The popup is 21 high, so its bottom edge sits 9 units above the clearance. If that puts its
    // top above 4 it moves below the control instead: cy = 40 with clearance 18 gives -8, so y0
    // becomes 80. The lower and side edges of the window are not checked.
    float y0 = cy - clearance - 30.0f;
    if (y0 < 4.0f) {
        y0 = cy + clearance + 22.0f;
    }
    const Brush face = solidBrush(0xF2080D16);
    const Pen border = solidPen(palette::lightAmber, 1.35f);
    drawRoundedRect(g, cx - 44.0f, y0, 88.0f, 21.0f, 4.5f, &face, &border);
    const std::u16string text = u"KEY: " + entry.text + u"_";
    g.drawText(text, uiFont(10.0f, true), {cx - 44.0f, y0, 88.0f, 21.0f}, centred, solidBrush(palette::lightAmber));
}

// Rounds to a whole radius so that nearly equal knobs share a body: 27.4 gives 27, 27.5 gives 28,
// and 8 is raised to 10. drawKnob passes the key on as the radius to render, so this range has to
// match the clamp in renderKnobBody.
int knobCacheKey(float radius) { return std::clamp(static_cast<int>(std::lround(radius)), 10, 72); }

// Draws the body on a bitmap four times the size and reduces it for smooth edges; the caller owns
// the result, which is null if either bitmap can't be made. Lengths on the work canvas are four
// times the final ones, so the 5.4 rim ends up 1.35 wide. For radius 30 the body is 72 square, the
// work bitmap 288, c is 144 and R is 120.
std::unique_ptr<CanvasBitmap> renderKnobBody(Canvas& like, int radius) {
    const int r = std::clamp(radius, 10, 72);
    const int size = 2 * r + 12;
    std::unique_ptr<CanvasBitmap> work = like.makeBitmap(4 * size, 4 * size);
    std::unique_ptr<CanvasBitmap> body = like.makeBitmap(size, size);
    if (!work || !body) {
        return nullptr;
    }
    Canvas& w = work->canvas();
    w.setQuality(Quality::highQuality);
    const float c = 2.0f * static_cast<float>(size);
    const float R = 4.0f * static_cast<float>(r);
    // The shadow is five stacked ellipses of about 10% black, largest first. Where they all
    // overlap they build up to roughly 40%, fading outwards. Each is wider by the same amount left
    // and right but shifted down, so the light seems to come from above.
    for (int n = 5; n >= 1; --n) {
        const float k = static_cast<float>(n);
        w.fillEllipse({c - R - 1.15f * k, c - R + 3.51f * k, 2.0f * R + 2.3f * k, 2.0f * R + 2.3f * k},
                      solidBrush(0x1A000000));
    }
    const RectF bodyBox{c - R, c - R, 2.0f * R, 2.0f * R};
    w.fillEllipse(bodyBox, solidBrush(0xFF070A10));
    w.strokeEllipse(bodyBox, solidPen(0xD2243042, 5.4f));
    const float cap = 0.8f * R;
    const RectF capBox{c - cap, c - cap, 2.0f * cap, 2.0f * cap};
    w.fillEllipse(capBox, linearBrush({c - cap, c - cap}, 0xFF242C3A, {c + cap, c + cap}, 0xFF0B0E15));
    w.strokeEllipse(capBox, Pen{linearBrush({c, c - cap}, 0xB48EB2D6, {c, c + cap}, 0x41243040), 5.2f});
    const float dimple = 0.61f * R;
    const RectF dimpleBox{c - dimple, c - dimple, 2.0f * dimple, 2.0f * dimple};
    w.fillEllipse(dimpleBox, linearBrush({c, c - dimple}, 0xFF161C26, {c, c + dimple}, 0xFF0A0D13));
    w.strokeEllipse(dimpleBox, solidPen(0x73485C74, 3.6f));

    Canvas& b = body->canvas();
    b.setQuality(Quality::highQuality);
    const float s = static_cast<float>(size);
    b.drawBitmap(*work, {0.0f, 0.0f, s, s}, Interpolation::highQualityBicubic);
    return body;
}

void drawKnob(Canvas& g, KnobCache& cache, const Knob& knob) {
    const int key = knobCacheKey(knob.radius);
    auto found = cache.find(key);
    if (found == cache.end()) {
        // A null body is cached too, so a failed render isn't repeated every frame; the knob then
        // shows its arcs, pointer and texts without a body.
        found = cache.emplace(key, renderKnobBody(g, key)).first;
    }
    if (found->second) {
        // The bitmap is drawn at its own size, not scaled to knob.radius. The arcs below use the
        // exact radius, so the two agree to within half a unit for radii in 10..72.
        const float side = static_cast<float>(found->second->width());
        g.drawBitmap(*found->second, {knob.cx - side / 2.0f, knob.cy - side / 2.0f, side, side},
                     Interpolation::highQualityBicubic);
    }
    const bool large = knob.radius >= 28.0f;
    const float trackWidth = large ? 3.2f : 2.5f;
    const float glowWidth = large ? 6.0f : 4.8f;
    const float arcWidth = large ? 3.2f : 2.55f;
    const float pointerWidth = large ? 2.4f : 2.0f;
    const float labelSize = large ? 10.0f : 9.0f;
    const float valueSize = large ? 10.5f : 9.5f;
    const Argb accent = palette::accent(knob.amber);
    const Argb light = palette::light(knob.amber);
    const float r = knob.radius;
    const float v = std::clamp(knob.value, 0.0f, 1.0f);

    const float ar = r - 1.5f;
    const RectF arcBox{knob.cx - ar, knob.cy - ar, 2.0f * ar, 2.0f * ar};
    g.strokeArc(arcBox, 135.0f, 270.0f, roundPen(0xFF1E2838, trackWidth));
    // A sweep of one degree or less is skipped, as round caps would show a dot at zero. The wide
    // translucent glow goes under the narrower arc.
    if (std::fabs(270.0f * v) > 1.0f) {
        g.strokeArc(arcBox, 135.0f, 270.0f * v, roundPen(withAlpha(accent, knob.dragging ? 0x4C : 0x26), glowWidth));
        g.strokeArc(arcBox, 135.0f, 270.0f * v, roundPen(knob.hovered || knob.dragging ? light : accent, arcWidth));
    }
    if (knob.entryTarget) {
        const float ring = r + 3.5f;
        g.strokeEllipse({knob.cx - ring, knob.cy - ring, 2.0f * ring, 2.0f * ring}, solidPen(0xA588D6F6, 1.3f));
    }
    // Same angles as the arc, clockwise from the right because y points down: v = 0 gives 135
    // degrees, lower left; v = 0.5 gives 270, straight up; v = 1 gives 405, lower right.
    const float theta = (135.0f + 270.0f * v) * 3.14159265f / 180.0f;
    const float dx = std::cos(theta);
    const float dy = std::sin(theta);
    const PointF inner{knob.cx + 0.22f * r * dx, knob.cy + 0.22f * r * dy};
    const PointF outer{knob.cx + 0.65f * r * dx, knob.cy + 0.65f * r * dy};
    g.strokeLine(inner, outer, roundPen(0xFFEAF2FC, pointerWidth));
    g.fillEllipse({outer.x - 1.4f, outer.y - 1.4f, 2.8f, 2.8f}, solidBrush(light));

    if (!knob.label.empty()) {
        g.drawText(knob.label, uiFont(labelSize, true), {knob.cx, knob.cy - (r + 11.5f), 0.0f, 0.0f}, centred,
                   solidBrush(knob.hovered ? light : 0xFF8898B0));
    }
    if (!knob.valueText.empty()) {
        g.drawText(knob.valueText, uiFont(valueSize), {knob.cx, knob.cy + r + 12.5f, 0.0f, 0.0f}, centred,
                   solidBrush(knob.hovered || knob.dragging ? light : 0xFFE0EAF6));
    }
}

void drawHeaderTitle(Canvas& g, float x, float y, float titleSize) {
    g.fillRect({x, y, 3.5f, 27.0f}, solidBrush(0xFF70C6EA));
    g.fillRect({x + 5.5f, y, 2.5f, 27.0f}, solidBrush(0xFFD69860));
    const Font title = uiFont(titleSize, true);
    const RectF anchor{x + 13.0f, y - 3.5f, 0.0f, 0.0f};
    // Measured with the font and format used for drawing, so the second word can follow the first
    // at any title size; the second width only stretches its gradient.
    const float firstWidth = g.measureText(u"VELORA", title, anchor, pointAnchored).w;
    const float secondWidth = g.measureText(u"WIDENER", title, anchor, pointAnchored).w;
    g.drawText(u"VELORA", title, anchor, pointAnchored,
               linearBrush({x + 12.0f, y - 3.0f}, 0xFFF0F8FF, {x + 112.0f, y + 20.0f}, 0xFF88D0EE));
    const float x2 = x + 13.0f + firstWidth - 4.0f;
    g.drawText(u"WIDENER", title, {x2, y - 3.5f, 0.0f, 0.0f}, pointAnchored,
               linearBrush({x2, y - 3.0f}, 0xFFEEC484, {x2 + secondWidth + 4.0f, y + 20.0f}, 0xFFC48452));
    g.drawText(u"3-BAND LINKWITZ-RILEY SPATIAL CONSOLE", uiFont(8.3f), {x + 13.0f, y + 17.5f, 0.0f, 0.0f},
               pointAnchored, solidBrush(0xFF72849C));
}

void drawHeaderDot(Canvas& g, float x, Argb colour, bool dimmed, bool hovered) {
    // The middle of the 50-unit header bar that drawBackground paints.
    constexpr float cy = 25.0f;
    constexpr float radius = 5.5f;
    if (hovered) {
        g.fillEllipse({x - 8.5f, cy - 8.5f, 17.0f, 17.0f}, solidBrush(withAlpha(colour, 0x3C)));
    }
    g.fillEllipse({x - radius, cy - radius, 2.0f * radius, 2.0f * radius},
                  solidBrush(dimmed ? withAlpha(colour, 0x64) : colour));
    // The ring stays half a unit inside the fill's edge, so its smoothed edge never shows
    // beyond the dot.
    constexpr float ringWidth = 0.7f;
    // Gives 4.65, so the stroke's outer edge is at 5.0 inside the fill's 5.5.
    constexpr float ring = radius - 0.5f - ringWidth / 2.0f;
    g.strokeEllipse({x - ring, cy - ring, 2.0f * ring, 2.0f * ring}, solidPen(0x6EFFFFFF, ringWidth));
}

void drawScrew(Canvas& g, float x, float y) {
    const RectF box{x - 3.8f, y - 3.8f, 7.6f, 7.6f};
    g.fillEllipse(box, solidBrush(0xFF10151E));
    g.strokeEllipse(box, solidPen(0x9B38465A, 1.0f));
    g.strokeLine({x - 2.0f, y - 2.0f}, {x + 2.0f, y + 2.0f}, solidPen(0x8C4E5C70, 1.0f));
}

void drawBackground(Canvas& g) {
    g.fillRect({0.0f, 0.0f, 1080.0f, 680.0f}, linearBrush({0.0f, 0.0f}, 0xFF070A11, {0.0f, 680.0f}, 0xFF04060B));
    Path glow;
    // Centred on x = 540, the window's middle. The header bar painted next hides the part of the
    // glow above y = 50.
    glow.addEllipse({162.0f, -102.0f, 756.0f, 374.0f});
    g.fillPath(glow, pathGradientBrush(0x1248A8DA, 0x00000000));
    g.fillRect({0.0f, 0.0f, 1080.0f, 50.0f}, linearBrush({0.0f, 0.0f}, 0xFF0D121C, {0.0f, 50.0f}, 0xFF080B12));
    g.strokeLine({0.0f, 50.0f}, {1080.0f, 50.0f}, solidPen(0x962A3A52, 1.0f));
    // Pixel centres sit on whole units: the outline's lines on 0 and 1079 (679) cover the
    // window's outermost pixels, all four edges inside the window.
    g.strokeRect({0.0f, 0.0f, 1079.0f, 679.0f}, solidPen(0x732A384C, 1.0f));
    drawScrew(g, 9.0f, 671.0f);
    drawScrew(g, 1071.0f, 671.0f);
}
