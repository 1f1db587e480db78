/*
 * Turns a point in design units into what lies there, by testing it against the areas of the
 * console layout. The functions keep no state and do not know what is showing, so a caller must
 * check for itself that a banner is up before it asks about one. Where a function tests several
 * areas, the first that holds the point wins.
 */
#include "editor/hit_test.h"

#include <cmath>
#include <cstdlib>

#include "state/parameter_table.h"

namespace {

bool nearKnob(int x, int y, const layout::KnobPlace& knob) {
    return std::hypot(x - knob.cx, y - knob.cy) <= layout::knobGrab;
}

// A row's area at its top (the layout gives it relative to the row).
layout::Area inRow(const layout::Area& a, int rowTop) { return {a.x, rowTop + a.y, a.w, a.h}; }

}  // namespace

// Band cells are tried first, then the knobs, then the fader and its readout. A cell's drag code
// is row * 4 + column, so row 2, column 1 gives 9; the drag code divides it back the same way, and
// both must change together.
std::optional<ControlHit> hitTestControl(int x, int y) {
    for (int row = 0; row < 3; ++row) {
        const layout::BandRow& r = layout::bandRows[row];
        for (int c = 0; c < 4; ++c) {
            const layout::ValueColumn& column = layout::valueColumns[c];
            if (layout::Area{column.left, r.top, layout::valueCellWidth, layout::rowHeight}.holds(x, y)) {
                return ControlHit{param::bandParameter(r.band, column.offset), row * 4 + c};
            }
        }
    }
    for (const layout::KnobPlace& knob : layout::knobs) {
        if (nearKnob(x, y, knob)) {
            return ControlHit{knob.parameter, knob.dragCode};
        }
    }
    if (layout::faderColumn.holds(x, y) || layout::gainReadout.holds(x, y)) {
        return ControlHit{param::master, dragCode::fader};
    }
    return std::nullopt;
}

// Each button is hit in a box around its centre, 10 units up and down and 8 to either side, not in
// a circle.
std::int32_t hitTestHeaderButton(int x, int y) {
    if (std::abs(y - layout::headerDotY) > 10) {
        return -1;
    }
    for (int b = 0; b < 3; ++b) {
        if (std::abs(x - layout::headerDotCentres[b]) <= 8) {   // |x - centre| <= 8.5 in whole units
            return b;
        }
    }
    return -1;
}

// The numbered cases come in threes that lie 7 apart, one for each band, as with 4, 11 and 18.
float controlDefault(std::int32_t parameter) {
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
        // 120 is in the parameter's own unit, so it goes through its mapping to become a
        // normalised value.
        case param::subFrequency: return normalisedFromEngine(param::subFrequency, 120.0f);
        default: return 0.5f;   // gravities centred, Master at 0 dB
    }
}

TopBarButton hitTestTopBar(int x, int y) {
    for (const layout::TopBarSlot& s : layout::topBar) {
        if (layout::topBarArea(s.button).holds(x, y)) {
            return s.button;
        }
    }
    return TopBarButton::none;
}

bool inResetEngineButton(int x, int y) { return layout::resetEngineButton.holds(x, y); }

// Only the height counts: the strip is hit at any x.
bool inUpdateBanner(int y) {
    const layout::Area& strip = layout::updateBannerStrip;
    return y >= strip.y && y <= strip.y + strip.h;
}

// A return of -1 means no switch; 0 or more is a parameter index, so callers must compare with 0
// and not test for truth.
std::int32_t hitTestToggle(int x, int y) {
    if (layout::subMonoButton.holds(x, y)) {
        return param::subMono;
    }
    for (const layout::BandRow& r : layout::bandRows) {
        if (inRow(layout::phaseButton, r.top).holds(x, y)) {
            return param::bandParameter(r.band, param::phase);
        }
        if (inRow(layout::soloButton, r.top).holds(x, y)) {
            return param::bandParameter(r.band, param::solo);
        }
        if (inRow(layout::muteButton, r.top).holds(x, y)) {
            return param::bandParameter(r.band, param::mute);
        }
    }
    return -1;
}

ListenSwitch hitTestListenSwitch(int x, int y) {
    if (layout::listenMonoButton.holds(x, y)) {
        return ListenSwitch::mono;
    }
    return layout::listenDeltaButton.holds(x, y) ? ListenSwitch::delta : ListenSwitch::none;
}

bool inSpatialDisplay(int x, int y) { return layout::spatialWell.holds(x, y); }
