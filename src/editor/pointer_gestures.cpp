/*
 * Turns pointer, wheel and value-entry events into parameter changes, drags and undo steps. A
 * press on a value control or crossover line sets dragTarget, the moves that follow are steered by
 * it, and the release clears it; while it is none, moves only update the hover marks. EditorState
 * carries the start of the drag between these calls, and all effects on the plugin go through
 * ConsoleActions. For an undo step the edit point is taken before the change and recorded after
 * it, which for a drag means at the release.
 */
#include "editor/pointer_gestures.h"

#include <algorithm>
#include <cmath>

#include "editor/edit_steps.h"
#include "editor/hit_test.h"
#include "editor/field_display.h"
#include "state/factory_presets.h"
#include "state/parameter_table.h"

namespace {

// Units of vertical travel per unit of value: 160 cover the whole range, 500 with Shift.
constexpr float dragRate = 0.00625f;
constexpr float fineDragRate = 0.002f;
// One wheel event moves a value by 0.02, so 50 cross the whole range; with Shift it takes 500.
constexpr float wheelStep = 0.02f;
constexpr float fineWheelStep = 0.002f;
// The crossover lines keep this far apart, and each stays within its parameter's range.
constexpr float crossoverGapHz = 150.0f;
// A press this close to a crossover line (in units) takes the line.
constexpr float lineGrab = 16.0f;

// HIGH, MID, LOW, as linkedWidthStart holds them.
constexpr int widthParameters[3] = {layout::rowWidthParameter(0), layout::rowWidthParameter(1),
                                    layout::rowWidthParameter(2)};

bool switchedOn(const ConsoleActions& actions, int index) { return actions.parameter(index) >= 0.5f; }

// Writes exactly 0 or 1, whatever value between them the switch held before.
void toggle(ConsoleActions& actions, int index) { actions.setParameterAutomated(index, switchedOn(actions, index) ? 0.0f : 1.0f); }

// The parameter a vertical drag code moves.
int parameterOfDrag(int code) {
    // Undoes the code hitTestControl built: code 9 is row 9 / 4 = 2 and column 9 % 4 = 1.
    if (code >= 0 && code < 12) {
        return param::bandParameter(layout::bandRows[code / 4].band, layout::valueColumns[code % 4].offset);
    }
    // Any code but the first knob's falls to the second knob, so the fader and crossover codes
    // must not get here; onPointerMove handles those itself.
    return code == layout::knobs[0].dragCode ? layout::knobs[0].parameter : layout::knobs[1].parameter;
}

// The first cell of each band row, since a row has four codes.
bool isWidthDrag(int code) { return code == 0 || code == 4 || code == 8; }

void dragHighCrossover(ConsoleActions& actions, int y) {
    const float f = yToFrequency(static_cast<float>(y));
    const float bottom = engineValue(param::highCrossover, 0.0f), top = engineValue(param::highCrossover, 1.0f);
    // The line stops at the parameter's lowest value or 150 Hz above the low line, whichever is
    // higher: with the low line at 400 Hz it goes no lower than 550 Hz, provided the range reaches
    // that far down.
    const float lower = std::max(actions.lowCrossoverHz() + crossoverGapHz, bottom);
    // The top of the range is tested first, so it holds even where the gap would ask for more.
    const float h = f > top ? top : std::max(f, lower);
    actions.setParameterAutomated(param::highCrossover, normalisedFromEngine(param::highCrossover, h));
}

void dragLowCrossover(ConsoleActions& actions, int y) {
    const float f = yToFrequency(static_cast<float>(y));
    const float bottom = engineValue(param::lowCrossover, 0.0f), top = engineValue(param::lowCrossover, 1.0f);
    // Mirrors the high line: the limit is 150 Hz below that line or the top of this range,
    // whichever is lower.
    const float upper = std::min(actions.highCrossoverHz() - crossoverGapHz, top);
    const float h = f > upper ? upper : (f < bottom ? bottom : f);
    actions.setParameterAutomated(param::lowCrossover, normalisedFromEngine(param::lowCrossover, h));
}

void dragFader(ConsoleActions& actions, int y) {
    // t runs from 0 at the top of the fader to 1 at its bottom while the value runs the other way:
    // a quarter of the way down gives 0.75. Beyond either end the value stays at 1 or 0. The fader
    // jumps to the pointer on a move and does not use the drag's start value.
    const float t = (static_cast<float>(y) - layout::faderTop) / layout::faderLength;
    actions.setParameterAutomated(param::master, t > 1.0f ? 0.0f : 1.0f - std::max(t, 0.0f));
}

// LINK: the other widths follow a quarter of the dragged width's change since the drag
// began, each from where it was then; the dragged width takes the whole value.
void dragWidth(const EditorState& editor, ConsoleActions& actions, int parameter, float f) {
    if (editor.linkWidths) {
        // Dragging a width from 0.5 to 0.7 gives d = 0.05, so another that began at 0.4 goes to
        // 0.45. Measuring from the start of the drag keeps repeated moves from adding up, and lets
        // a width that hit its limit come back to its old distance.
        const float d = (f - editor.dragStartValue) * 0.25f;
        for (int i = 0; i < 3; ++i) {
            actions.setParameterAutomated(widthParameters[i], std::clamp(editor.linkedWidthStart[i] + d, 0.0f, 1.0f));
        }
    }
    // Must come after the loop, which also writes the dragged width, but with only a quarter of
    // its change.
    actions.setParameterAutomated(parameter, f);
}

void dragValue(const EditorState& editor, ConsoleActions& actions, int y) {
    const int code = editor.dragTarget;
    const float k = actions.shiftHeld() ? fineDragRate : dragRate;
    // y grows downwards, so moving up raises the value: 32 units up add 0.2, or 0.064 with Shift.
    // The whole travel since the press is scaled by the rate of the moment, as Shift is read on
    // each move.
    const float f = std::clamp(static_cast<float>(editor.dragStartY - y) * k + editor.dragStartValue, 0.0f, 1.0f);
    const int parameter = parameterOfDrag(code);
    if (isWidthDrag(code)) {
        dragWidth(editor, actions, parameter, f);
    } else {
        actions.setParameterAutomated(parameter, f);
    }
}

// Finds knobs only, for the hover mark; -1 when the pointer is on none.
std::int32_t knobUnder(int x, int y) {
    for (const layout::KnobPlace& knob : layout::knobs) {
        if (std::hypot(x - knob.cx, y - knob.cy) <= layout::knobGrab) {
            return knob.parameter;
        }
    }
    return -1;
}

void hover(EditorState& editor, ConsoleActions& actions, int x, int y) {
    const std::int32_t header = hitTestHeaderButton(x, y);
    const bool badge = layout::topBarArea(TopBarButton::updateBadge).holds(x, y);
    const bool feedback = layout::topBarArea(TopBarButton::feedback).holds(x, y);
    const bool recover = layout::topBarArea(TopBarButton::recover).holds(x, y);
    const std::int32_t knob = knobUnder(x, y);
    // Moves arrive far more often than the hover changes, so a repaint is asked for only when one
    // of the five marks differs.
    if (header == editor.headerButtonHover && badge == editor.badgeHover && feedback == editor.feedbackHover &&
        recover == editor.recoverHover && knob == editor.knobHover) {
        return;
    }
    editor.headerButtonHover = header;
    editor.badgeHover = badge;
    editor.feedbackHover = feedback;
    editor.recoverHover = recover;
    editor.knobHover = knob;
    actions.repaint();
}

void changeProgramBy(ConsoleActions& actions, int step) {
    const int count = factoryPresetCount;
    // A program number outside the factory list is pulled into it before stepping.
    const int current = std::clamp<int>(actions.currentProgram(), 0, count - 1);
    // Adding count keeps the sum from going negative, where % would give a negative result: one
    // step back from 0 gives count - 1.
    actions.changeProgram((current + step + count) % count);
}

// The top bar's buttons; false when the press is in the bar but on none of them.
bool pressTopBar(EditorState& editor, ConsoleActions& actions, int x, int y) {
    switch (hitTestTopBar(x, y)) {
        case TopBarButton::none: return false;
        case TopBarButton::bypass: toggle(actions, param::bypass); break;
        case TopBarButton::slotA: actions.setParameterAutomated(param::slotAB, 0.0f); break;
        case TopBarButton::slotB: actions.setParameterAutomated(param::slotAB, 1.0f); break;
        case TopBarButton::copy: actions.copySlot(); break;
        case TopBarButton::previous: changeProgramBy(actions, -1); break;
        case TopBarButton::next: changeProgramBy(actions, 1); break;
        case TopBarButton::presetMenu: {
            const std::int32_t chosen = actions.choosePreset();
            if (chosen < 0 || chosen >= factoryPresetCount) {
                // Still true, because the press was used; false would let it go on to the controls
                // below.
                return true;   // cancelled: nothing changes, nothing to repaint
            }
            actions.changeProgram(chosen);
            break;
        }
        case TopBarButton::link: editor.linkWidths = !editor.linkWidths; break;
        case TopBarButton::recover:
            if (!actions.restoreSessionVault()) {
                return true;
            }
            break;
        case TopBarButton::feedback: actions.feedbackClicked(); break;
        case TopBarButton::updateBadge: actions.updateBadgeClicked(); break;
        // onPointerDown sends these two here directly, past the recording of steps, so that moving
        // through the history does not add to it.
        case TopBarButton::undo: undoStep(editor, actions); break;
        case TopBarButton::redo: redoStep(editor, actions); break;
    }
    actions.repaint();
    return true;
}

void startDrag(EditorState& editor, ConsoleActions& actions, const ControlHit& hit, int x, int y) {
    editor.dragTarget = hit.dragCode;
    editor.dragStartX = x;
    editor.dragStartY = y;
    editor.dragStartValue = actions.parameter(hit.parameter);
    // All three are kept whichever control is pressed; only a linked width drag reads them.
    for (int i = 0; i < 3; ++i) {
        editor.linkedWidthStart[i] = actions.parameter(widthParameters[i]);
    }
    // The pressed control also becomes the one that typed numbers go to; -1 elsewhere means none.
    retargetEntry(editor.valueEntry, hit.parameter);
    actions.capturePointer();
}

// A press on none of the controls: typing ends; a switch toggles, a crossover line is taken.
void pressElsewhere(EditorState& editor, ConsoleActions& actions, int x, int y) {
    retargetEntry(editor.valueEntry, -1);
    if (const std::int32_t index = hitTestToggle(x, y); index >= 0) {
        toggle(actions, index);
        actions.saveSessionVault();
    } else if (const ListenSwitch listen = hitTestListenSwitch(x, y); listen != ListenSwitch::none) {
        // Monitoring, not an edit: nothing to tell the host or to save.
        actions.setListenSwitches(actions.listenSwitches().flipped(listen));
    } else if (inSpatialDisplay(x, y)) {
        const float fy = static_cast<float>(y);
        // Only the height is compared. When both lines are within 16 units of the press, the high
        // one is taken.
        if (std::fabs(fy - frequencyToY(actions.highCrossoverHz())) < lineGrab) {
            // No start position or value is needed, since the line goes to the frequency under the
            // pointer.
            editor.dragTarget = dragCode::highCrossover;
            actions.capturePointer();
        } else if (std::fabs(fy - frequencyToY(actions.lowCrossoverHz())) < lineGrab) {
            editor.dragTarget = dragCode::lowCrossover;
            actions.capturePointer();
        }
    }
    actions.repaint();
}

}  // namespace

// A drag goes on wherever the pointer is, as only dragTarget decides; what lies under the pointer
// matters for hovering alone.
void onPointerMove(EditorState& editor, ConsoleActions& actions, int x, int y) {
    switch (editor.dragTarget) {
        case dragCode::none: hover(editor, actions, x, y); return;
        case dragCode::highCrossover: dragHighCrossover(actions, y); break;
        case dragCode::lowCrossover: dragLowCrossover(actions, y); break;
        case dragCode::fader: dragFader(actions, y); break;
        default: dragValue(editor, actions, y); break;
    }
    actions.repaint();
}

// A press: what it does, without the undo step it makes.
void press(EditorState& editor, ConsoleActions& actions, int x, int y) {
    // The order of the tests decides who gets the press where areas overlap. The two banners take
    // part only while they show; otherwise the press goes on to what is beneath them.
    if (actions.shieldTripped() && inResetEngineButton(x, y)) {
        actions.resetShield();
        actions.repaint();
        return;
    }
    switch (hitTestHeaderButton(x, y)) {
        case 0:
            toggle(actions, param::bypass);
            actions.repaint();
            return;
        case 1:
            actions.setCompact(!editor.compact);
            actions.repaint();
            return;
        // Hiding changes nothing in the picture, so there is no repaint.
        case 2: actions.hideHostFrame(); return;
        default: break;
    }
    // True even for a cancelled menu; only a press on no top bar button goes on.
    if (pressTopBar(editor, actions, x, y)) {
        return;
    }
    if (actions.updateAvailable() && inUpdateBanner(y)) {
        actions.updateBannerClicked();
        actions.repaint();
        return;
    }
    if (const std::optional<ControlHit> hit = hitTestControl(x, y)) {
        startDrag(editor, actions, *hit, x, y);
        actions.repaint();
        return;
    }
    pressElsewhere(editor, actions, x, y);
}

void onPointerDown(EditorState& editor, ConsoleActions& actions, int x, int y) {
    actions.focus();   // key presses come to the editor from now on
    const TopBarButton bar = hitTestTopBar(x, y);
    if (bar == TopBarButton::undo || bar == TopBarButton::redo) {
        pressTopBar(editor, actions, x, y);   // moves the history, records nothing
        return;
    }
    // A drag is one step from its press to its release; any other press is a step of its own.
    const EditPoint before = actions.editPoint();
    press(editor, actions, x, y);
    // press sets dragTarget only when it took hold of a control or line. The step then stays open
    // with the point from before the press, so the whole drag is undone at once.
    if (editor.dragTarget != dragCode::none) {
        editor.dragStartPoint = before;
        editor.dragStepOpen = true;
    } else {
        recordStep(editor, actions, before);
    }
}

void onPointerUp(EditorState& editor, ConsoleActions& actions) {
    // A release that ends no drag, such as after a click on a switch, has nothing to save or
    // record.
    if (editor.dragTarget == dragCode::none) {
        return;
    }
    // Cleared before the calls below, so a release that comes in again during them finds no drag
    // and stops at the check above.
    editor.dragTarget = dragCode::none;
    actions.releasePointer();
    actions.saveSessionVault();
    if (editor.dragStepOpen) {
        editor.dragStepOpen = false;
        recordStep(editor, actions, editor.dragStartPoint);
    }
    actions.repaint();
}

void onDoubleClick(EditorState& editor, ConsoleActions& actions, int x, int y) {
    if (const std::optional<ControlHit> hit = hitTestControl(x, y)) {
        // Taken before the reset, so the step leads back to the value the control had.
        const EditPoint before = actions.editPoint();
        actions.setParameterAutomated(hit->parameter, controlDefault(hit->parameter));
        recordStep(editor, actions, before);
        actions.saveSessionVault();
        actions.repaint();
    }
}

bool onWheel(EditorState& editor, ConsoleActions& actions, int x, int y, int delta) {
    const std::optional<ControlHit> hit = hitTestControl(x, y);
    if (!hit) {
        // Tells the caller that the wheel was not used, as no value control lies under the
        // pointer.
        return false;
    }
    float s = actions.shiftHeld() ? fineWheelStep : wheelStep;
    // Only the sign of delta counts: a large delta moves the value no further than a small one.
    if (delta < 0) {
        s = -s;
    }
    const EditPoint before = actions.editPoint();
    // Stays within 0 to 1: a step up from 0.99 ends at 1.
    actions.setParameterAutomated(hit->parameter, std::clamp(actions.parameter(hit->parameter) + s, 0.0f, 1.0f));
    recordWheelTick(editor, actions, before, hit->parameter, actions.nowMs());
    actions.saveSessionVault();
    actions.repaint();
    return true;
}

bool finishEntryKey(EditorState& editor, ConsoleActions& actions, EntryResult result) {
    if (result == EntryResult::notUsed) {
        return false;
    }
    ValueEntry& entry = editor.valueEntry;
    if (result == EntryResult::commit) {
        // Text that is no number changes no parameter and makes no undo step, yet it is cleared
        // below all the same.
        if (const std::optional<float> number = entryNumber(entry.text)) {
            const EditPoint before = actions.editPoint();
            actions.setParameterFromDisplayValue(entry.target, *number);
            recordStep(editor, actions, before);
        }
        entry.text.clear();
        entry.lastKeyMs = 0;
    }
    // Any result but notUsed repaints, even without a commit, because the key was used by the
    // entry.
    actions.repaint();
    return true;
}
