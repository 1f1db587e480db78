/*
 * Finds what lies under a point by checking it against fixed rectangles and circles; nothing is
 * stored between calls. The first match wins, and a miss comes back as nullopt, -1, none or false,
 * depending on the return type. Whether a banner is showing is not checked here, and some areas
 * overlap, so the caller has to ask in the right order and only for what is visible.
 */
#include "editor/hit_test.h"

#include <cmath>
#include <cstdlib>

#include "state/parameter_table.h"

namespace {

bool within(int v, int low, int high) { return v >= low && v <= high; }

bool nearKnob(int x, int y, float cx, float cy) { return std::hypot(x - cx, y - cy) <= 29.5f; }

}  // namespace

std::optional<ControlHit> hitTestControl(int x, int y) {
    for (int row = 0; row < 3; ++row) {
        const int y0 = bandRowTop[row];
        if (!within(y, y0, y0 + 50)) {
            continue;
        }
        const int band = bandOfRow[row];
        struct Column {
            int left;
            int offset;
        };
        // The columns stand in drag code order. A press at (730, 300) lands in row 1, column 2:
        // the spread of band 1, drag code 1 * 4 + 2 = 6.
        static constexpr Column columns[4] = {
            {82, param::width}, {180, param::depth}, {720, param::spread}, {820, param::gravity}};
        for (int c = 0; c < 4; ++c) {
            if (within(x, columns[c].left, columns[c].left + 90)) {
                return ControlHit{param::bandParameter(band, columns[c].offset), row * 4 + c};
            }
        }
    }
    if (nearKnob(x, y, 228.0f, 626.0f)) {
        return ControlHit{param::subFrequency, 15};
    }
    if (nearKnob(x, y, 322.0f, 626.0f)) {
        return ControlHit{param::dryWet, 16};
    }
    // The first rectangle runs 8 units past both ends of the fader's track (y 124 to 466); the
    // second is the gain readout below it.
    if ((within(x, 962, 1004) && within(y, 116, 474)) || (within(x, 932, 1046) && within(y, 486, 512))) {
        return ControlHit{param::master, dragCode::fader};
    }
    return std::nullopt;
}

std::int32_t hitTestHeaderButton(int x, int y) {
    if (std::abs(y - 25) > 10) {
        return -1;
    }
    static constexpr int centres[3] = {1016, 1036, 1056};
    // The centres lie 20 apart and reach 8 each way, so x 1025 to 1027 hits neither neighbour.
    for (int b = 0; b < 3; ++b) {
        if (std::abs(x - centres[b]) <= 8) {   // |x - centre| <= 8.5 in whole units
            return b;
        }
    }
    return -1;
}

float controlDefault(std::int32_t parameter) {
    // Each band's numbers lie 7 above those of the band before: the widths are 4, 11 and 18.
    switch (parameter) {
        case 4:
        case 11:
        case 18: return 0.5f;   // widths: 100 %, unchanged
        case 5:
        case 12:
        case 19:
        case 6:
        case 13:
        case 20: return 0.0f;   // depths and spreads off
        case param::dryWet: return 1.0f;
        case param::subFrequency: return 0.35714287f;   // 120 Hz
        default: return 0.5f;                            // gravities centred, Master at 0 dB
    }
}

TopBarButton hitTestTopBar(int x, int y) {
    if (!within(y, 12, 38)) {
        return TopBarButton::none;
    }
    struct Span {
        int left;
        int right;
        TopBarButton button;
    };
    // The spans do not overlap and leave gaps: x 320 lies between bypass and slotA and gives none.
    static constexpr Span spans[] = {
        {262, 316, TopBarButton::bypass},   {322, 344, TopBarButton::slotA},      {346, 368, TopBarButton::slotB},
        {374, 418, TopBarButton::copy},     {426, 448, TopBarButton::previous},   {452, 638, TopBarButton::presetMenu},
        {642, 664, TopBarButton::next},     {672, 738, TopBarButton::link},       {744, 814, TopBarButton::recover},
        {820, 892, TopBarButton::feedback}, {898, 970, TopBarButton::updateBadge},
    };
    for (const Span& s : spans) {
        if (within(x, s.left, s.right)) {
            return s.button;
        }
    }
    return TopBarButton::none;
}

// Lies within the area of inSpatialDisplay, so a press has to be tested here first.
bool inResetEngineButton(int x, int y) { return within(x, 470, 610) && within(y, 336, 366); }

bool inUpdateBanner(int y) { return within(y, 50, 76); }

std::int32_t hitTestToggle(int x, int y) {
    if (within(x, 34, 170) && within(y, 606, 640)) {
        return param::subMono;
    }
    for (int row = 0; row < 3; ++row) {
        const int y0 = bandRowTop[row];
        const int band = bandOfRow[row];
        if (within(x, 278, 366) && within(y, y0 + 9, y0 + 41)) {
            return param::bandParameter(band, param::phase);
        }
        // With the HIGH row's top at 164, solo and mute cover y 190 to 210, so (60, 200) gives the
        // mute of band 2.
        if (within(y, y0 + 26, y0 + 46)) {
            if (within(x, 26, 48)) {
                return param::bandParameter(band, param::solo);
            }
            if (within(x, 52, 74)) {
                return param::bandParameter(band, param::mute);
            }
        }
    }
    return -1;
}

bool inSpatialDisplay(int x, int y) { return within(x, 404, 676) && within(y, 114, 534); }
