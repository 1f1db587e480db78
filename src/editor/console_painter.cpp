/*
 * Paints the console in two layers: a static one that takes no state, and a live one split into
 * numbered parts that read a ConsoleView and the EditorState it points to. drawLiveLayer walks the
 * part numbers and drawLivePart hands each to its helper, while livePartBounds gives the rectangle
 * that part may touch, so helper coordinates and bounds have to change together. Drags, hovers and
 * typed entry are only read here. Static marks and live controls share the same design-space
 * numbers and layout functions, which is what keeps a fader cap or meter bar level with its scale.
 */
#include "editor/console_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "editor/console_layout.h"
#include "editor/palette.h"
#include "editor/primitives.h"
#include "editor/field_display.h"
#include "editor/ui_text.h"
#include "editor/update_badge.h"

namespace {

constexpr TextFormat centred{TextAlign::centre, TextAlign::centre, false, false};
constexpr TextFormat leftMiddle{TextAlign::start, TextAlign::centre, false, false};
constexpr TextFormat rightMiddle{TextAlign::end, TextAlign::centre, false, false};

using layout::BandRow;

// Drag codes of the controls outside the band rows.
constexpr int faderDrag = 14;

float unitsOf(int v) { return static_cast<float>(v); }

// Formats through a fixed buffer: snprintf keeps at most 63 characters and the terminator, so
// longer text is cut instead of overrunning. Callers pass the result's view() straight into a draw
// call, which works because the temporary UiText lives until that full expression ends; a view
// must not be kept longer.
template <typename... Args>
UiText format(const char* pattern, Args... args) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, args...);
    return UiText(text);
}

void drawColumnLabel(Canvas& g, const char16_t* text, RectF r) {
    g.drawText(text, uiFont(8.5f, true), r, centred, solidBrush(palette::labelGrey));
}

// An undo or redo button: a half turn over the top ending in a head that points down, on
// the left for undo and on the right for redo; dim while there is no step to move.
void drawHistoryButton(Canvas& g, layout::TopBarButton place, bool redo, bool available) {
    // The toggle button supplies only the face, with empty text, and the arrow is stroked over it.
    // The arc's centre sits 2 units below the button's middle because the arc rises 5 above it
    // while the tip drops just 2.5 below.
    const RectF r = layout::topBarArea(place).rect();
    drawToggleButton(g, r.x, r.y, r.w, r.h, u"", false, false, false, 9.0f, 4.5f);
    const Pen pen = solidPen(available ? palette::labelGrey : palette::dimText, 1.4f);
    const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f + 2.0f, radius = 5.0f;
    g.strokeArc({cx - radius, cy - radius, 2.0f * radius, 2.0f * radius}, 180.0f, 180.0f, pen);
    // The half circle ends at cx - radius and cx + radius, so choosing one of those two ends for
    // the head is all that tells undo from redo.
    const float headX = redo ? cx + radius : cx - radius;
    const PointF tip{headX, cy + 2.5f};
    g.strokeLine(tip, {headX - 3.0f, cy - 1.0f}, pen);
    g.strokeLine(tip, {headX + 3.0f, cy - 1.0f}, pen);
}

// Draws the plain buttons from one table, then the two history buttons, which need a stroked glyph
// instead of text. The update badge also has a place in the top bar but is painted by
// drawLivePart.
void drawTopBar(Canvas& g, const ConsoleView& view, const EditorState& editor) {
    struct Button {
        layout::TopBarButton place;
        std::u16string_view text;
        bool lit, amber, hovered;
        float font;
    };
    using layout::TopBarButton;
    // Button::text is only a view, so this string has to be a named local that outlives the loop
    // below; building it inside the table would leave the view dangling.
    const std::u16string preset = std::u16string(view.presetName) + u"  v";
    const Button buttons[] = {
        {TopBarButton::bypass, view.bypass ? u"BYP" : u"ACTIVE", !view.bypass, false, false, 9.0f},
        {TopBarButton::slotA, u"A", view.currentSlot == 0, true, false, 9.5f},
        {TopBarButton::slotB, u"B", view.currentSlot == 1, true, false, 9.5f},
        {TopBarButton::copy, u"COPY", false, false, false, 8.5f},
        {TopBarButton::previous, u"<", false, false, false, 9.5f},
        {TopBarButton::presetMenu, preset, false, false, false, 9.5f},
        {TopBarButton::next, u">", false, false, false, 9.5f},
        {TopBarButton::link, editor.linkWidths ? u"LINK: ON" : u"LINK", editor.linkWidths, true, false, 9.0f},
        {TopBarButton::recover, u"RECOVER", view.vaultAvailable, true, editor.recoverHover, 9.0f},
        {TopBarButton::feedback, u"FEEDBACK", false, false, editor.feedbackHover, 9.0f},
    };
    for (const Button& b : buttons) {
        const RectF r = layout::topBarArea(b.place).rect();
        drawToggleButton(g, r.x, r.y, r.w, r.h, b.text, b.lit, b.amber, b.hovered, b.font, 4.5f);
    }
    drawHistoryButton(g, TopBarButton::undo, false, editor.history.canUndo());
    drawHistoryButton(g, TopBarButton::redo, true, editor.history.canRedo());
}

// One band row's controls on the left panel (solo, mute, width, depth, phase) or on the
// right one (spread, gravity).
void drawBandRow(Canvas& g, const BandRow& row, const ConsoleView& view, const EditorState& editor, bool left) {
    // row.band picks the band in the engine's order, while the row's own place in layout::bandRows
    // gives its drag codes. That place comes from pointer subtraction, so row must refer to an
    // element of that array and never to a copy. The row at index 1 has codes 4 to 7, and its
    // spread, column 2, has code 6.
    const BandView& band = view.bands[row.band];
    const float y = unitsOf(row.top);
    // The row's drag codes: width first, then depth, spread and gravity.
    const int firstDrag = 4 * static_cast<int>(&row - layout::bandRows);
    const ValueEntry& entry = editor.valueEntry;
    // Fills one value cell. The text is in display units made from the engine's value, whereas
    // c.value is the normalised parameter, so the two come from different fields of the view. A
    // cell is marked as dragging or as the typing target by comparing its codes with the editor's
    // state.
    auto cell = [&](float x, int param, int drag, const UiText& text, bool twoSided) {
        ValueCell c;
        c.text = text.view();
        c.value = view.paramValues[param];
        c.twoSided = twoSided;
        c.amber = row.amber;
        c.dragging = editor.dragTarget == drag;
        c.entryTarget = entry.target == param;
        c.parameter = param;
        drawValueCell(g, x, y, unitsOf(layout::valueCellWidth), unitsOf(layout::rowHeight), c, entry);
    };
    // Column c of the row: its left edge, its parameter and its drag code.
    auto column = [&](int c, const UiText& text, bool twoSided) {
        const layout::ValueColumn& col = layout::valueColumns[c];
        cell(unitsOf(col.left), param::bandParameter(row.band, col.offset), firstDrag + c, text, twoSided);
    };
    // The right panel has just columns 2 and 3, so it returns before the switches. Both sides use
    // the same column numbers, which keeps the drag codes distinct across the two panels.
    if (!left) {
        column(2, format("%.1f", static_cast<double>(band.spread * 100.0f)), false);
        // Gravity runs from -1 to +1 and is shown as a signed whole percentage. Anything that
        // would round to nothing is written as a bare 0, since the %+ pattern would give +0 or -0:
        // 0.004 becomes 0.4 and shows 0, while 0.126 becomes 12.6 and shows +13.
        const float gravityPercent = band.gravity * 100.0f;
        column(3, std::fabs(gravityPercent) < 0.5f ? UiText("0") : format("%+.0f", static_cast<double>(gravityPercent)),
               true);
        return;
    }

    const float soloX = unitsOf(layout::soloButton.x), muteX = unitsOf(layout::muteButton.x);
    // Solo and mute share this height, taken from the solo button's offset within the row; the
    // mute button's own y is not read, so moving it alone changes nothing here.
    const float switchY = y + unitsOf(layout::soloButton.y);
    const float face = layout::rowSwitchFace;
    // Solo is drawn by hand because its lit colours differ from those drawToggleButton picks. The
    // lit face has a low alpha, 0x2A of 0xFF, so the panel shows through it.
    const Brush soloFace = solidBrush(band.solo ? 0x2AE2BC7A : 0xFF0E131D);
    const Pen soloBorder = band.solo ? solidPen(0xDCE2BC7A, 1.25f) : solidPen(0xAF2A384E, 1.0f);
    drawRoundedRect(g, soloX, switchY, face, face, 3.5f, &soloFace, &soloBorder);
    g.drawText(u"S", uiFont(8.5f, band.solo), {soloX + 2.0f, switchY, face - 2.0f, face},
               {TextAlign::centre, TextAlign::centre, true, true},
               solidBrush(band.solo ? palette::lightAmber : palette::labelGrey));
    drawToggleButton(g, muteX, switchY, face, face, u"M", band.mute, false, false, 8.5f, 3.5f);
    column(0, format("%.1f", static_cast<double>(band.width * 100.0f)), false);
    column(1, format("%.1f", static_cast<double>(band.depth * 100.0f)), false);
    // Phase recovery is a float in the view but a two-state switch on screen: 0.5 and above reads
    // as on.
    const bool phaseOn = band.phaseRecovery >= 0.5f;
    const RectF phase = layout::phaseButton.rect();
    drawToggleButton(g, phase.x, y + phase.y, phase.w, phase.h, phaseOn ? u"PHASE: ON" : u"PHASE: OFF", phaseOn,
                     row.amber, false, 9.0f, 6.0f);
}

void drawOutputMeters(Canvas& g, const EditorState& editor) {
    const float levels[2] = {editor.meterLevelLeft, editor.meterLevelRight};
    for (int side = 0; side < 2; ++side) {
        // The logarithm of zero is minus infinity, so levels up to 0.00001, which is -100 dB, go
        // straight to the meter's floor. A level of 0.5 gives about -6 dB.
        const float db = levels[side] <= 0.00001f ? layout::meterFloorDb : 20.0f * std::log10(levels[side]);
        // A bar of half a percent or less is left out, so silence shows an empty well and not a
        // sliver.
        if (layout::meterFraction(db) > 0.005f) {
            const float top = layout::meterY(db);
            // The gradient is tied to the whole scale, from meterBottom up to faderTop, and not to
            // the bar's own height. A given height therefore has the same colour whether the bar
            // is short or tall.
            g.fillRect({layout::meterBarX[side], top, 6.0f, layout::meterBottom - top},
                       linearBrush({0.0f, layout::meterBottom}, 0xFF6EC4E8, {0.0f, layout::faderTop}, 0xFFE2BC7A));
        }
    }
}

// The meters' own dBFS marks at their left, where the meters put those levels; the fader's
// dB scale at the right of the column is the fader's.
void drawMeterScale(Canvas& g) {
    const Pen tick = solidPen(0x5A607692, 1.0f);
    const Font font = uiFont(7.0f);
    const Brush dim = solidBrush(palette::dimText);
    for (const int db : layout::meterMarksDb) {
        // meterY is the same mapping the live bars use, so marks and bars stay aligned if the
        // scale changes. Each label box is 12 high and starts 6 above the mark, which centres the
        // text on it.
        const float y = layout::meterY(static_cast<float>(db));
        g.strokeLine({929.0f, y}, {933.0f, y}, tick);
        g.drawText(format("%d", db).view(), font, {911.0f, y - 6.0f, 17.0f, 12.0f}, rightMiddle, dim);
    }
    g.drawText(u"dBFS", uiFont(6.5f), {911.0f, layout::meterBottom + 6.0f, 44.0f, 10.0f}, leftMiddle, dim);
}

// The fader cap and the gain readout both ask this, so they light together whether the gain is
// being dragged or typed.
bool masterActive(const EditorState& editor) {
    return editor.dragTarget == faderDrag || editor.valueEntry.target == param::master;
}

void drawFader(Canvas& g, const ConsoleView& view, const EditorState& editor) {
    // Clamping keeps the cap on its track for a value out of range. The axis is flipped because y
    // grows downwards: 1 puts the cap at faderTop and 0 at the far end. The scale marks in
    // drawStaticLayer use the same formula, so 0.5 lands on the 0 dB mark.
    const float v = std::clamp(view.paramValues[param::master], 0.0f, 1.0f);
    const float y = layout::faderTop + layout::faderLength * (1.0f - v);
    const bool active = masterActive(editor);
    const Brush capFace = solidBrush(0xFF182130);
    const Pen capBorder = solidPen(active ? 0xFFF6DAA2 : 0xFF6EC4E8, 1.4f);
    drawRoundedRect(g, 971.0f, y - 6.0f, 26.0f, 12.0f, 3.5f, &capFace, &capBorder);
    g.strokeLine({977.0f, y}, {991.0f, y}, solidPen(0xFFE4ECF8, 1.5f));
}

void drawOutputGain(Canvas& g, const ConsoleView& view, const EditorState& editor) {
    const bool active = masterActive(editor);
    // Values that would print as zero are set to exactly zero, because the sign in the pattern
    // would turn -0.04 into -0.0; it now reads +0.0 dB.
    const float db = std::fabs(view.masterDb) < 0.05f ? 0.0f : view.masterDb;
    const RectF r = layout::gainReadout.rect();
    drawToggleButton(g, r.x, r.y, r.w, r.h, format("%+.1f dB", static_cast<double>(db)).view(), active, false, false,
                     10.0f, 5.0f);
    // The monitoring switches, lit amber while on so nobody forgets they change what is heard.
    const RectF mono = layout::listenMonoButton.rect(), delta = layout::listenDeltaButton.rect();
    drawToggleButton(g, mono.x, mono.y, mono.w, mono.h, u"MONO", view.listening.mono, true, false,
                     9.0f, 4.5f);
    drawToggleButton(g, delta.x, delta.y, delta.w, delta.h, u"DELTA", view.listening.delta, true,
                     false, 9.0f, 4.5f);
    // The bubble comes last so that it lies over the readout. It rises above the button, and
    // livePartBounds enlarges this part's rectangle under the same condition.
    if (editor.valueEntry.target == param::master) {
        drawEntryPopup(g, 989.0f, 486.0f, 16.0f, editor.valueEntry);
    }
}

// One of the section's two round knobs, with its typed-entry bubble when it takes the typing.
void drawSectionKnob(Canvas& g, const ConsoleView& view, const EditorState& editor, KnobCache& knobCache,
                     const layout::KnobPlace& place, std::u16string_view label, const UiText& valueText, bool amber) {
    // The place carries both identifiers: the parameter selects the value, hover and typing
    // target, and the drag code is compared with dragTarget. They are separate numberings and must
    // not be swapped.
    const ValueEntry& entry = editor.valueEntry;
    const int param = place.parameter;
    const int drag = place.dragCode;
    Knob knob;
    knob.cx = place.cx;
    knob.cy = place.cy;
    knob.radius = layout::knobRadius;
    knob.value = view.paramValues[param];
    knob.label = label;
    knob.valueText = valueText.view();
    knob.hovered = editor.knobHover == param;
    knob.entryTarget = entry.target == param;
    knob.dragging = editor.dragTarget == drag;
    knob.amber = amber;
    drawKnob(g, knobCache, knob);
    if (entry.target == param) {
        drawEntryPopup(g, place.cx, place.cy, layout::knobRadius, entry);
    }
}

void drawSubBass(Canvas& g, const ConsoleView& view, const EditorState& editor, KnobCache& knobCache) {
    const RectF r = layout::subMonoButton.rect();
    drawToggleButton(g, r.x, r.y, r.w, r.h, view.subMonoEnabled ? u"SUB MONO: ON" : u"SUB MONO: OFF",
                     view.subMonoEnabled, true, false, 9.5f, 5.5f);
    // Each label and value text is paired with its knob only by the index used here, so reordering
    // layout::knobs would put a reading on the wrong control.
    drawSectionKnob(g, view, editor, knobCache, layout::knobs[0], u"MONO FREQ",
                    format("%.0f Hz", static_cast<double>(view.subMonoHz)), true);
    drawSectionKnob(g, view, editor, knobCache, layout::knobs[1], u"DRY / WET",
                    format("%.0f%%", static_cast<double>(view.dryWet * 100.0f)), false);
}

// The correlation meter's well, title and scale never change: the static layer holds them.
void drawCorrelationFrame(Canvas& g) {
    const Brush face = solidBrush(0xFF06090F);
    const Pen border = solidPen(0xA51C2738, 1.0f);
    // The well spans x from 394 to 1042, so its middle is 718. The 0.0 label is centred there, and
    // drawCorrelationMeter draws its zero line at the same x.
    drawRoundedRect(g, 394.0f, 598.0f, 648.0f, 52.0f, 6.0f, &face, &border);
    g.drawText(u"PHASE CORRELATION", uiFont(8.5f, true), {406.0f, 602.0f, 150.0f, 14.0f}, {},
               solidBrush(palette::labelGrey));
    const Font scale = uiFont(8.0f);
    const Brush dim = solidBrush(palette::dimText);
    g.drawText(u"-1.0 OUT", scale, {406.0f, 633.0f, 60.0f, 11.0f}, {}, dim);
    g.drawText(u"0.0 WIDE", scale, {682.0f, 633.0f, 72.0f, 11.0f}, {TextAlign::centre, TextAlign::start, false, false},
               dim);
    g.drawText(u"+1.0 MONO", scale, {966.0f, 633.0f, 64.0f, 11.0f}, {TextAlign::end, TextAlign::start, false, false},
               dim);
}

void drawCorrelationMeter(Canvas& g, const EditorState& editor) {
    // The clamp bounds the segment count worked out below, at most 20 on either side of the
    // middle.
    const float c = std::clamp(editor.correlationDisplay, -1.0f, 1.0f);
    const char* status = "MONO SAFE";
    Argb statusColour = 0xFF6EC4E8;
    // Below 0 the status warns in red, and from 0.5 up it stays MONO SAFE. The range between reads
    // WIDE FIELD throughout but changes colour at 0.35: amber below, blue from there on.
    if (c < 0.0f) {
        status = "PHASE WARN";
        statusColour = palette::warningRed;
    } else if (c < 0.35f) {
        status = "WIDE FIELD";
        statusColour = 0xFFE2BC7A;
    } else if (c < 0.5f) {
        status = "WIDE FIELD";
    }
    // Only the printed number is rounded to zero, so that -0.00 is not shown; the status and the
    // segments still follow c.
    const float shown = std::fabs(c) < 0.005f ? 0.0f : c;
    g.drawText(format("%+.2f  %s", static_cast<double>(shown), status).view(), uiFont(8.5f, true),
               {862.0f, 602.0f, 168.0f, 14.0f}, {TextAlign::end, TextAlign::start, false, false},
               solidBrush(statusColour));

    // Each segment stands for 0.05, and magnitudes under 0.025 light none.
    const int n = static_cast<int>(std::lround(std::fabs(c) * 20.0f));
    Box segments[40];
    for (int i = 0; i < 40; ++i) {
        // Segments fill outwards from the middle. For c = 0.5, n is 10 and segments 20 to 29
        // light; for c = -0.25, n is 5 and segments 15 to 19 light.
        const bool lit = c >= 0.0f ? (i >= 20 && i - 20 < n) : (i <= 19 && 19 - i < n);
        const Argb colour = !lit ? 0xFF131A26 : (i < 20 ? 0xFFEE6860 : 0xFF6EC4E8);
        // A pitch of 15.65 with a width of 13.65 leaves gaps of 2. Segment 19 ends at 717 and
        // segment 20 starts at 719, so the zero line at 718 runs through the gap between the
        // halves.
        segments[i] = {{406.0f + 15.65f * static_cast<float>(i), 622.0f, 13.65f, 10.0f}, colour};
    }
    g.fillBoxes(segments, 40);
    g.strokeLine({718.0f, 621.0f}, {718.0f, 633.0f}, solidPen(0xBED4E2F4, 1.2f));
}

void drawShieldBanner(Canvas& g) {
    // The face is slightly transparent, with alpha 0xEB, so what was painted beneath still shows
    // faintly.
    const Brush face = solidBrush(0xEB1C0C0E);
    const Pen border = solidPen(0xFFF06C5C, 1.5f);
    drawRoundedRect(g, 340.0f, 290.0f, 400.0f, 90.0f, 8.0f, &face, &border);
    g.drawText(u"HOST SHIELD TRIPPED \u2014 AUDIO AUTO-BYPASSED", uiFont(12.0f, true), {350.0f, 300.0f, 380.0f, 24.0f},
               centred, solidBrush(palette::lightAmber));
    const RectF reset = layout::resetEngineButton.rect();
    drawToggleButton(g, reset.x, reset.y, reset.w, reset.h, u"RESET ENGINE", true, true, false, 10.0f, 4.5f);
}

}  // namespace

// Nothing here may depend on state, since no view is passed in. The order matters: the background
// goes first, then the panels, then the labels, wells and tracks that lie on them.
void drawStaticLayer(Canvas& g) {
    drawBackground(g);
    drawHeaderTitle(g, 16.0f, 11.0f, 16.5f);
    drawPanel(g, 16.0f, 60.0f, 362.0f, 488.0f, u"01 // WIDTH, DEPTH & PHASE RECOVERY", false, 8.0f);
    drawPanel(g, 388.0f, 60.0f, 304.0f, 488.0f, u"02 // SPATIAL FIELD & CROSSOVERS", true, 8.0f);
    drawPanel(g, 702.0f, 60.0f, 362.0f, 488.0f, u"03 // MONO SPREAD, GRAVITY & OUTPUT", false, 8.0f);
    drawPanel(g, 16.0f, 558.0f, 1048.0f, 110.0f, u"04 // SUB-BASS MONO & PHASE CORRELATION", true, 8.0f);

    drawColumnLabel(g, u"WIDTH (%)", {82.0f, 94.0f, 90.0f, 14.0f});
    drawColumnLabel(g, u"DEPTH (%)", {180.0f, 94.0f, 90.0f, 14.0f});
    drawColumnLabel(g, u"PHASE REC", {278.0f, 94.0f, 88.0f, 14.0f});
    drawColumnLabel(g, u"MONO SPREAD", {720.0f, 94.0f, 90.0f, 14.0f});
    drawColumnLabel(g, u"GRAVITY", {820.0f, 94.0f, 90.0f, 14.0f});
    drawColumnLabel(g, u"OUTPUT", {932.0f, 94.0f, 114.0f, 14.0f});
    for (const BandRow& row : layout::bandRows) {
        g.drawText(row.name, uiFont(11.5f, true), {26.0f, unitsOf(row.top), 48.0f, 22.0f}, leftMiddle,
                   solidBrush(palette::brightText));
    }

    drawSpatialFieldStatic(g);
    drawCorrelationFrame(g);

    const Brush well = solidBrush(0xFF080C13);
    const Pen wellBorder = solidPen(0x91202E42, 1.0f);
    // These are the empty wells of the two output meters; the live bars are drawn over them, so a
    // falling level uncovers the well once the static layer is put back underneath.
    for (const float x : {934.0f, 946.0f}) {
        g.fillRect({x, 124.0f, 8.0f, 342.0f}, well);
        g.strokeRect({x, 124.0f, 8.0f, 342.0f}, wellBorder);
    }
    drawMeterScale(g);
    const Brush track = solidBrush(0xFF0A0F18);
    drawRoundedRect(g, 981.5f, layout::faderTop, 5.0f, layout::faderLength, 2.5f, &track, &wellBorder);

    struct ScaleMark {
        float fraction;
        const char16_t* label;
    };
    // The scale is linear over 24 dB, with the label equal to (fraction - 0.5) * 24: a fraction of
    // 0.75 is +6 and 0.25 is -6.
    constexpr ScaleMark marks[] = {{1.0f, u"+12"}, {0.75f, u"+6"}, {0.5f, u"0 dB"}, {0.25f, u"-6"}, {0.0f, u"-12"}};
    for (const ScaleMark& m : marks) {
        const float y = layout::faderTop + layout::faderLength * (1.0f - m.fraction);
        g.strokeLine({1002.0f, y}, {1008.0f, y}, solidPen(0x5A607692, 1.0f));
        g.drawText(m.label, uiFont(8.0f), {1010.0f, y - 7.0f, 44.0f, 14.0f}, leftMiddle, solidBrush(palette::dimText));
    }
    g.drawText(u"DRAG VERTICALLY  \u2022  CLICK ANY VALUE TO TYPE  \u2022  DOUBLE-CLICK RESET", uiFont(8.0f),
               {26.0f, 520.0f, 342.0f, 18.0f}, leftMiddle, solidBrush(palette::dimText));
}

// A part's rectangle has to hold everything its helper can draw, borders and typing bubbles
// included. An unknown part gives an empty rectangle.
RectF livePartBounds(int part, const ConsoleView& view) {
    constexpr float rowTop = -34.0f;   // room for a value cell's typed-entry bubble above it
    switch (part) {
        case livePart::topBar: return {0.0f, 0.0f, 1080.0f, 50.0f};
        case livePart::updateBanner: return layout::updateBannerStrip.rect();
        case livePart::highRowLeft:
        case livePart::midRowLeft:
        case livePart::lowRowLeft:
            // Subtracting the first row's part number gives an index from 0 to 2, so the enum's
            // row order must match layout::bandRows. The rectangle runs from 34 above the row's
            // top to 52 below it.
            return {20.0f, unitsOf(layout::bandRows[part - livePart::highRowLeft].top) + rowTop, 352.0f, 86.0f};
        case livePart::highRowRight:
        case livePart::midRowRight:
        case livePart::lowRowRight:
            return {714.0f, unitsOf(layout::bandRows[part - livePart::highRowRight].top) + rowTop, 200.0f, 86.0f};
        case livePart::spatialField: return {404.0f, 114.0f, 272.0f, 420.0f};
        case livePart::outputMeters: return {933.0f, 122.0f, 22.0f, 346.0f};
        case livePart::fader: return {966.0f, 116.0f, 36.0f, 362.0f};
        case livePart::outputGain:
            // With the typing bubble above the button while the gain takes typed entry.
            // With the monitoring switches below it.
            if (view.editor != nullptr && view.editor->valueEntry.target == param::master) {
                // The top moves up from 484 to 438 while the bottom stays at 542. The rectangle
                // then overlaps those of the fader and the meters, so a partial redraw has to take
                // them in too.
                return {930.0f, 438.0f, 118.0f, 104.0f};
            }
            return {930.0f, 484.0f, 118.0f, 58.0f};
        case livePart::subBass: return {28.0f, 576.0f, 362.0f, 90.0f};
        case livePart::correlation: return {392.0f, 596.0f, 652.0f, 56.0f};
        case livePart::shieldBanner: return {338.0f, 288.0f, 404.0f, 94.0f};
        default: return {};
    }
}

void drawLivePart(Canvas& g, int part, const ConsoleView& view, KnobCache& knobCache) {
    // A view without an editor is painted with a default EditorState, made once and never changed,
    // so the helpers can take a reference and need no null checks.
    static const EditorState closedEditor;
    const EditorState& editor = view.editor != nullptr ? *view.editor : closedEditor;
    switch (part) {
        case livePart::topBar:
            drawTopBar(g, view, editor);
            paintUpdateBadge(g, layout::topBarArea(layout::TopBarButton::updateBadge).rect(), view.update,
                             editor.badgeHover);
            drawHeaderDot(g, unitsOf(layout::headerDotCentres[0]), 0xFF34D399, view.bypass, editor.headerButtonHover == 0);
            drawHeaderDot(g, unitsOf(layout::headerDotCentres[1]), 0xFFF5B848, false, editor.headerButtonHover == 1);
            drawHeaderDot(g, unitsOf(layout::headerDotCentres[2]), 0xFFEF6262, false, editor.headerButtonHover == 2);
            break;
        case livePart::updateBanner:
            // The banner and the badge in the top bar share badgeHover, so a change of hover
            // alters the drawing of both parts. In any other update state this part draws nothing.
            if (view.update.state == BadgeState::UpdateAvailable) {
                paintUpdateBanner(g, view.update.latestVersion, editor.badgeHover);
            }
            break;
        case livePart::highRowLeft:
        case livePart::midRowLeft:
        case livePart::lowRowLeft:
            drawBandRow(g, layout::bandRows[part - livePart::highRowLeft], view, editor, true);
            break;
        case livePart::highRowRight:
        case livePart::midRowRight:
        case livePart::lowRowRight:
            drawBandRow(g, layout::bandRows[part - livePart::highRowRight], view, editor, false);
            break;
        case livePart::spatialField: drawSpatialFieldLive(g, view); break;
        case livePart::outputMeters: drawOutputMeters(g, editor); break;
        case livePart::fader: drawFader(g, view, editor); break;
        case livePart::outputGain: drawOutputGain(g, view, editor); break;
        case livePart::subBass: drawSubBass(g, view, editor, knobCache); break;
        case livePart::correlation: drawCorrelationMeter(g, editor); break;
        case livePart::shieldBanner:
            if (view.shieldTripped) {
                drawShieldBanner(g);
            }
            break;
        default: break;
    }
}

void drawLiveLayer(Canvas& g, const ConsoleView& view, KnobCache& knobCache) {
    // The part numbers are also the painting order. The gain's typing bubble covers the fader and
    // the shield banner covers everything because they come later, so a new part's place in the
    // enum decides what it can hide.
    for (int part = 0; part < livePartCount; ++part) {
        drawLivePart(g, part, view, knobCache);
    }
}
