#pragma once

#include <cstdint>

#include "canvas/canvas.h"
#include "state/parameter_table.h"

// Where the console's controls sit, in the 1080 x 680 design space: the painter draws them
// here, and the hit tests and gestures find them here. Hit ranges include both ends.
namespace layout {

// An area in whole design units; a point hits it on [x, x + w] x [y, y + h].
struct Area {
    int x, y, w, h;
    constexpr bool holds(int px, int py) const {
        return px >= x && px <= x + w && py >= y && py <= y + h;
    }
    constexpr RectF rect() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                static_cast<float>(h)};
    }
};

// The band rows, top to bottom; a row is rowHeight units tall from its top.
struct BandRow {
    const char16_t* name;
    int top;
    int band;   // engine band index; its parameters are param::bandParameter(band, ...)
    bool amber;
};
inline constexpr BandRow bandRows[3] = {
    {u"HIGH", 164, 2, false},
    {u"MID", 290, 1, false},
    {u"LOW", 416, 0, true},
};
constexpr int rowHeight = 50;

// A row's value cells, in drag-code order (a row's codes are 4 × row + column): the cell's
// left edge and the band parameter it edits. Each cell spans the row's height.
struct ValueColumn {
    int left;
    int offset;   // param::width, depth, spread, gravity
};
inline constexpr ValueColumn valueColumns[4] = {
    {82, param::width}, {180, param::depth}, {720, param::spread}, {820, param::gravity}};
constexpr int valueCellWidth = 90;
// The width parameter of each row (HIGH, MID, LOW): what LINK moves together.
constexpr int rowWidthParameter(int row) {
    return param::bandParameter(bandRows[row].band, param::width);
}

// A row's switches, x absolute and y from the row's top. Solo and mute are hit 22 units wide
// around their 20-unit faces.
constexpr Area phaseButton{278, 9, 88, 32};
constexpr Area soloButton{26, 26, 22, 20};
constexpr Area muteButton{52, 26, 22, 20};
constexpr float rowSwitchFace = 20.0f;

// The top bar's buttons, in the order they sit; all on the bar's y range.
enum class TopBarButton : std::uint8_t {
    none,
    undo,
    redo,
    bypass,
    slotA,
    slotB,
    copy,
    previous,
    presetMenu,
    next,
    link,
    recover,
    feedback,
    updateBadge
};
struct TopBarSlot {
    int x, w;
    TopBarButton button;
};
constexpr int topBarTop = 12;
constexpr int topBarHeight = 26;
inline constexpr TopBarSlot topBar[] = {
    {208, 22, TopBarButton::undo},        {234, 22, TopBarButton::redo},
    {262, 54, TopBarButton::bypass},      {322, 22, TopBarButton::slotA},
    {346, 22, TopBarButton::slotB},       {374, 44, TopBarButton::copy},
    {426, 22, TopBarButton::previous},    {452, 186, TopBarButton::presetMenu},
    {642, 22, TopBarButton::next},        {672, 66, TopBarButton::link},
    {744, 70, TopBarButton::recover},     {820, 72, TopBarButton::feedback},
    {898, 72, TopBarButton::updateBadge},
};
constexpr Area topBarArea(TopBarButton button) {
    for (const TopBarSlot& s : topBar) {
        if (s.button == button) {
            return {s.x, topBarTop, s.w, topBarHeight};
        }
    }
    return {};
}

// The round header buttons (power, compact, hide) on y = headerDotY; a press within 10
// units above or below and 8 beside a centre takes it.
inline constexpr int headerDotCentres[3] = {1016, 1036, 1056};
constexpr int headerDotY = 25;

// The sub-bass section's round knobs and their drag codes; a press within knobGrab of a
// centre takes the knob.
struct KnobPlace {
    int parameter;
    float cx, cy;
    int dragCode;
};
inline constexpr KnobPlace knobs[2] = {
    {param::subFrequency, 228.0f, 626.0f, 15},
    {param::dryWet, 322.0f, 626.0f, 16},
};
constexpr float knobRadius = 17.5f;
constexpr float knobGrab = 29.5f;
constexpr Area subMonoButton{34, 606, 136, 34};

// The output: the fader's track (y faderTop is +12 dB, faderTop + faderLength -12 dB), the
// column a press takes the fader in, and the gain readout below it.
constexpr float faderTop = 124.0f;
constexpr float faderLength = 342.0f;
constexpr Area faderColumn{962, 116, 42, 358};
// The output meters beside the fader: two bars on the fader's height, reading -60 dBFS at
// the bottom to 0 dBFS at the top on their own scale of dBFS marks.
inline constexpr float meterBarX[2] = {935.0f, 947.0f};
constexpr float meterFloorDb = -60.0f;
constexpr float meterBottom = faderTop + faderLength;
// The height of a level (dBFS) on the meters, 0 at the floor and below it, 1 at 0 dBFS.
constexpr float meterFraction(float db) {
    return db <= meterFloorDb ? 0.0f : (db >= 0.0f ? 1.0f : (db - meterFloorDb) / -meterFloorDb);
}
constexpr float meterY(float db) { return meterBottom - faderLength * meterFraction(db); }
inline constexpr int meterMarksDb[] = {0, -6, -12, -24, -40, -60};
constexpr Area gainReadout{932, 486, 114, 26};
// The monitoring switches under the gain readout, as wide together as it.
constexpr Area listenMonoButton{932, 518, 55, 22};
constexpr Area listenDeltaButton{991, 518, 55, 22};

// The spatial field's well (a press near a crossover line inside it takes the line), the
// update banner's strip (down past the panels' title rows, which it covers whole) and the
// shield banner's RESET ENGINE button.
constexpr Area spatialWell{404, 114, 272, 420};
constexpr Area updateBannerStrip{0, 50, 1080, 40};
constexpr Area resetEngineButton{470, 336, 140, 30};

}   // namespace layout
