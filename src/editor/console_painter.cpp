#include "editor/console_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "editor/palette.h"
#include "editor/primitives.h"
#include "editor/spatial_field.h"
#include "editor/ui_text.h"
#include "editor/update_badge.h"

namespace {

constexpr TextFormat centred{TextAlign::centre, TextAlign::centre, false, false};
constexpr TextFormat leftMiddle{TextAlign::start, TextAlign::centre, false, false};
constexpr TextFormat rightMiddle{TextAlign::end, TextAlign::centre, false, false};

struct BandRow {
    const char16_t* name;
    float y;
    int band;        // engine band index; its parameters are param::bandParameter(band, ...)
    int firstDrag;   // width; depth, spread, gravity follow
    bool amber;
};
constexpr BandRow bandRows[] = {
    {u"HIGH", 164.0f, 2, 0, false},
    {u"MID", 290.0f, 1, 4, false},
    {u"LOW", 416.0f, 0, 8, true},
};

// Drag codes of the controls outside the band rows.
constexpr int faderDrag = 14;
constexpr int subFrequencyDrag = 15;
constexpr int dryWetDrag = 16;

template <typename... Args>
UiText format(const char* pattern, Args... args) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, args...);
    return UiText(text);
}

void drawColumnLabel(Canvas& g, const char16_t* text, RectF r) {
    g.drawText(text, uiFont(8.5f, true), r, centred, solidBrush(palette::labelGrey));
}

void drawTopBar(Canvas& g, const ConsoleView& view, const EditorState& editor) {
    struct Button {
        float x, w;
        std::u16string_view text;
        bool lit, amber, hovered;
        float font;
    };
    const std::u16string preset = std::u16string(view.presetName) + u"  v";
    const Button buttons[] = {
        {262, 54, view.bypass ? u"BYP" : u"ACTIVE", !view.bypass, false, false, 9.0f},
        {322, 22, u"A", view.currentSlot == 0, true, false, 9.5f},
        {346, 22, u"B", view.currentSlot == 1, true, false, 9.5f},
        {374, 44, u"COPY", false, false, false, 8.5f},
        {426, 22, u"<", false, false, false, 9.5f},
        {452, 186, preset, false, false, false, 9.5f},
        {642, 22, u">", false, false, false, 9.5f},
        {672, 66, editor.linkWidths ? u"LINK: ON" : u"LINK", editor.linkWidths, true, false, 9.0f},
        {744, 70, u"RECOVER", view.vaultAvailable, true, editor.recoverHover, 9.0f},
        {820, 72, u"FEEDBACK", false, false, editor.feedbackHover, 9.0f},
    };
    for (const Button& b : buttons) {
        drawToggleButton(g, b.x, 12.0f, b.w, 26.0f, b.text, b.lit, b.amber, b.hovered, b.font, 4.5f);
    }
}

// One band row's controls on the left panel (solo, mute, width, depth, phase) or on the
// right one (spread, gravity).
void drawBandRow(Canvas& g, const BandRow& row, const ConsoleView& view, const EditorState& editor, bool left) {
    const BandView& band = view.bands[row.band];
    const float y = row.y;
    const ValueEntry& entry = editor.valueEntry;
    auto cell = [&](float x, int param, int drag, const UiText& text, bool twoSided) {
        ValueCell c;
        c.text = text.view();
        c.value = view.paramValues[param];
        c.twoSided = twoSided;
        c.amber = row.amber;
        c.dragging = editor.dragTarget == drag;
        c.entryTarget = entry.target == param;
        c.parameter = param;
        drawValueCell(g, x, y, 90.0f, 50.0f, c, entry);
    };
    auto parameter = [&](int offset) { return param::bandParameter(row.band, offset); };
    if (!left) {
        cell(720.0f, parameter(param::spread), row.firstDrag + 2,
             format("%.1f", static_cast<double>(band.spread * 100.0f)), false);
        const float gravityPercent = band.gravity * 100.0f;
        cell(820.0f, parameter(param::gravity), row.firstDrag + 3,
             std::fabs(gravityPercent) < 0.5f ? UiText("0") : format("%+.0f", static_cast<double>(gravityPercent)),
             true);
        return;
    }

    const Brush soloFace = solidBrush(band.solo ? 0x2AE2BC7A : 0xFF0E131D);
    const Pen soloBorder = band.solo ? solidPen(0xDCE2BC7A, 1.25f) : solidPen(0xAF2A384E, 1.0f);
    drawRoundedRect(g, 26.0f, y + 26.0f, 20.0f, 20.0f, 3.5f, &soloFace, &soloBorder);
    g.drawText(u"S", uiFont(8.5f, band.solo), {28.0f, y + 26.0f, 18.0f, 20.0f},
               {TextAlign::centre, TextAlign::centre, true, true},
               solidBrush(band.solo ? palette::lightAmber : palette::labelGrey));
    drawToggleButton(g, 52.0f, y + 26.0f, 20.0f, 20.0f, u"M", band.mute, false, false, 8.5f, 3.5f);
    cell(82.0f, parameter(param::width), row.firstDrag, format("%.1f", static_cast<double>(band.width * 100.0f)), false);
    cell(180.0f, parameter(param::depth), row.firstDrag + 1, format("%.1f", static_cast<double>(band.depth * 100.0f)),
         false);
    const bool phaseOn = band.phaseRecovery >= 0.5f;
    drawToggleButton(g, 278.0f, y + 9.0f, 88.0f, 32.0f, phaseOn ? u"PHASE: ON" : u"PHASE: OFF", phaseOn, row.amber,
                     false, 9.0f, 6.0f);
}

void drawOutputMeters(Canvas& g, const EditorState& editor) {
    const float levels[2] = {editor.meterLevelLeft, editor.meterLevelRight};
    const float barX[2] = {935.0f, 947.0f};
    for (int side = 0; side < 2; ++side) {
        const float level = levels[side];
        const float f =
            level <= 0.00001f ? 0.0f : std::clamp((20.0f * std::log10(level) + 60.0f) / 60.0f, 0.0f, 1.0f);
        if (f > 0.005f) {
            g.fillRect({barX[side], 466.0f - 342.0f * f, 6.0f, 342.0f * f},
                       linearBrush({0.0f, 466.0f}, 0xFF6EC4E8, {0.0f, 124.0f}, 0xFFE2BC7A));
        }
    }
}

bool masterActive(const EditorState& editor) {
    return editor.dragTarget == faderDrag || editor.valueEntry.target == param::master;
}

void drawFader(Canvas& g, const ConsoleView& view, const EditorState& editor) {
    const float v = std::clamp(view.paramValues[param::master], 0.0f, 1.0f);
    const float y = 124.0f + 342.0f * (1.0f - v);
    const bool active = masterActive(editor);
    const Brush capFace = solidBrush(0xFF182130);
    const Pen capBorder = solidPen(active ? 0xFFF6DAA2 : 0xFF6EC4E8, 1.4f);
    drawRoundedRect(g, 971.0f, y - 6.0f, 26.0f, 12.0f, 3.5f, &capFace, &capBorder);
    g.strokeLine({977.0f, y}, {991.0f, y}, solidPen(0xFFE4ECF8, 1.5f));
}

void drawOutputGain(Canvas& g, const ConsoleView& view, const EditorState& editor) {
    const bool active = masterActive(editor);
    const float db = std::fabs(view.masterDb) < 0.05f ? 0.0f : view.masterDb;
    drawToggleButton(g, 932.0f, 486.0f, 114.0f, 26.0f, format("%+.1f dB", static_cast<double>(db)).view(), active,
                     false, false, 10.0f, 5.0f);
    if (editor.valueEntry.target == param::master) {
        drawEntryPopup(g, 989.0f, 486.0f, 16.0f, editor.valueEntry);
    }
}

// One of the section's two round knobs, with its typed-entry bubble when it takes the typing.
void drawSectionKnob(Canvas& g, const ConsoleView& view, const EditorState& editor, KnobCache& knobCache, float cx,
                     int param, int drag, std::u16string_view label, const UiText& valueText, bool amber) {
    const ValueEntry& entry = editor.valueEntry;
    Knob knob;
    knob.cx = cx;
    knob.cy = 626.0f;
    knob.radius = 17.5f;
    knob.value = view.paramValues[param];
    knob.label = label;
    knob.valueText = valueText.view();
    knob.hovered = editor.knobHover == param;
    knob.entryTarget = entry.target == param;
    knob.dragging = editor.dragTarget == drag;
    knob.amber = amber;
    drawKnob(g, knobCache, knob);
    if (entry.target == param) {
        drawEntryPopup(g, cx, 626.0f, 17.5f, entry);
    }
}

void drawSubBass(Canvas& g, const ConsoleView& view, const EditorState& editor, KnobCache& knobCache) {
    drawToggleButton(g, 34.0f, 606.0f, 136.0f, 34.0f, view.subMonoEnabled ? u"SUB MONO: ON" : u"SUB MONO: OFF",
                     view.subMonoEnabled, true, false, 9.5f, 5.5f);
    drawSectionKnob(g, view, editor, knobCache, 228.0f, param::subFrequency, subFrequencyDrag, u"MONO FREQ",
                    format("%.0f Hz", static_cast<double>(view.subMonoHz)), true);
    drawSectionKnob(g, view, editor, knobCache, 322.0f, param::dryWet, dryWetDrag, u"DRY / WET",
                    format("%.0f%%", static_cast<double>(view.dryWet * 100.0f)), false);
}

// The correlation meter's well, title and scale never change: the static layer holds them.
void drawCorrelationFrame(Canvas& g) {
    const Brush face = solidBrush(0xFF06090F);
    const Pen border = solidPen(0xA51C2738, 1.0f);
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
    const float c = std::clamp(editor.correlationDisplay, -1.0f, 1.0f);
    const char* status = "MONO SAFE";
    Argb statusColour = 0xFF6EC4E8;
    if (c < 0.0f) {
        status = "PHASE WARN";
        statusColour = palette::warningRed;
    } else if (c < 0.35f) {
        status = "WIDE FIELD";
        statusColour = 0xFFE2BC7A;
    } else if (c < 0.5f) {
        status = "WIDE FIELD";
    }
    const float shown = std::fabs(c) < 0.005f ? 0.0f : c;
    g.drawText(format("%+.2f  %s", static_cast<double>(shown), status).view(), uiFont(8.5f, true),
               {862.0f, 602.0f, 168.0f, 14.0f}, {TextAlign::end, TextAlign::start, false, false},
               solidBrush(statusColour));

    const int n = static_cast<int>(std::lround(std::fabs(c) * 20.0f));
    Box segments[40];
    for (int i = 0; i < 40; ++i) {
        const bool lit = c >= 0.0f ? (i >= 20 && i - 20 < n) : (i <= 19 && 19 - i < n);
        const Argb colour = !lit ? 0xFF131A26 : (i < 20 ? 0xFFEE6860 : 0xFF6EC4E8);
        segments[i] = {{406.0f + 15.65f * static_cast<float>(i), 622.0f, 13.65f, 10.0f}, colour};
    }
    g.fillBoxes(segments, 40);
    g.strokeLine({718.0f, 621.0f}, {718.0f, 633.0f}, solidPen(0xBED4E2F4, 1.2f));
}

void drawShieldBanner(Canvas& g) {
    const Brush face = solidBrush(0xEB1C0C0E);
    const Pen border = solidPen(0xFFF06C5C, 1.5f);
    drawRoundedRect(g, 340.0f, 290.0f, 400.0f, 90.0f, 8.0f, &face, &border);
    g.drawText(u"HOST SHIELD TRIPPED \u2014 AUDIO AUTO-BYPASSED", uiFont(12.0f, true), {350.0f, 300.0f, 380.0f, 24.0f},
               centred, solidBrush(palette::lightAmber));
    drawToggleButton(g, 470.0f, 336.0f, 140.0f, 30.0f, u"RESET ENGINE", true, true, false, 10.0f, 4.5f);
}

}  // namespace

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
    for (const BandRow& row : bandRows) {
        g.drawText(row.name, uiFont(11.5f, true), {26.0f, row.y, 48.0f, 22.0f}, leftMiddle,
                   solidBrush(palette::brightText));
    }

    drawSpatialFieldStatic(g);
    drawCorrelationFrame(g);

    const Brush well = solidBrush(0xFF080C13);
    const Pen wellBorder = solidPen(0x91202E42, 1.0f);
    for (const float x : {934.0f, 946.0f}) {
        g.fillRect({x, 124.0f, 8.0f, 342.0f}, well);
        g.strokeRect({x, 124.0f, 8.0f, 342.0f}, wellBorder);
    }
    const Brush track = solidBrush(0xFF0A0F18);
    drawRoundedRect(g, 981.5f, 124.0f, 5.0f, 342.0f, 2.5f, &track, &wellBorder);

    struct ScaleMark {
        float fraction;
        const char16_t* label;
    };
    constexpr ScaleMark marks[] = {{1.0f, u"+12"}, {0.75f, u"+6"}, {0.5f, u"0 dB"}, {0.25f, u"-6"}, {0.0f, u"-12"}};
    for (const ScaleMark& m : marks) {
        const float y = 124.0f + 342.0f * (1.0f - m.fraction);
        g.strokeLine({1002.0f, y}, {1008.0f, y}, solidPen(0x5A607692, 1.0f));
        g.drawText(m.label, uiFont(8.0f), {1010.0f, y - 7.0f, 44.0f, 14.0f}, leftMiddle, solidBrush(palette::dimText));
    }
    g.drawText(u"DRAG VERTICALLY  \u2022  CLICK ANY VALUE TO TYPE  \u2022  DOUBLE-CLICK RESET", uiFont(8.0f),
               {26.0f, 520.0f, 342.0f, 18.0f}, leftMiddle, solidBrush(palette::dimText));
}

RectF livePartBounds(int part, const ConsoleView& view) {
    constexpr float rowTop = -34.0f;   // room for a value cell's typed-entry bubble above it
    switch (part) {
        case livePart::topBar: return {0.0f, 0.0f, 1080.0f, 50.0f};
        case livePart::updateBanner: return {0.0f, 50.0f, 1080.0f, 28.0f};
        case livePart::highRowLeft:
        case livePart::midRowLeft:
        case livePart::lowRowLeft:
            return {20.0f, bandRows[part - livePart::highRowLeft].y + rowTop, 352.0f, 86.0f};
        case livePart::highRowRight:
        case livePart::midRowRight:
        case livePart::lowRowRight:
            return {714.0f, bandRows[part - livePart::highRowRight].y + rowTop, 200.0f, 86.0f};
        case livePart::spatialField: return {404.0f, 114.0f, 272.0f, 420.0f};
        case livePart::outputMeters: return {933.0f, 122.0f, 22.0f, 346.0f};
        case livePart::fader: return {966.0f, 116.0f, 36.0f, 362.0f};
        case livePart::outputGain:
            // With the typing bubble above the button while the gain takes typed entry.
            if (view.editor != nullptr && view.editor->valueEntry.target == param::master) {
                return {930.0f, 438.0f, 118.0f, 76.0f};
            }
            return {930.0f, 484.0f, 118.0f, 30.0f};
        case livePart::subBass: return {28.0f, 576.0f, 362.0f, 90.0f};
        case livePart::correlation: return {392.0f, 596.0f, 652.0f, 56.0f};
        case livePart::shieldBanner: return {338.0f, 288.0f, 404.0f, 94.0f};
        default: return {};
    }
}

void drawLivePart(Canvas& g, int part, const ConsoleView& view, KnobCache& knobCache) {
    static const EditorState closedEditor;
    const EditorState& editor = view.editor != nullptr ? *view.editor : closedEditor;
    switch (part) {
        case livePart::topBar:
            drawTopBar(g, view, editor);
            paintUpdateBadge(g, {898.0f, 12.0f, 72.0f, 26.0f}, view.update, editor.badgeHover);
            drawHeaderDot(g, 1016.0f, 0xFF34D399, view.bypass, editor.headerButtonHover == 0);
            drawHeaderDot(g, 1036.0f, 0xFFF5B848, false, editor.headerButtonHover == 1);
            drawHeaderDot(g, 1056.0f, 0xFFEF6262, false, editor.headerButtonHover == 2);
            break;
        case livePart::updateBanner:
            if (view.update.state == BadgeState::UpdateAvailable) {
                paintUpdateBanner(g, view.update.latestVersion, editor.badgeHover);
            }
            break;
        case livePart::highRowLeft:
        case livePart::midRowLeft:
        case livePart::lowRowLeft: drawBandRow(g, bandRows[part - livePart::highRowLeft], view, editor, true); break;
        case livePart::highRowRight:
        case livePart::midRowRight:
        case livePart::lowRowRight:
            drawBandRow(g, bandRows[part - livePart::highRowRight], view, editor, false);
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
    for (int part = 0; part < livePartCount; ++part) {
        drawLivePart(g, part, view, knobCache);
    }
}
